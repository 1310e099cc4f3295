/*
 * Builds the share messages by joining fixed wording with the caller's values and ending with the
 * link on a line of its own, so an empty link leaves a trailing newline.
 */
#include "core/share_texts.h"

namespace core::share_texts {

std::string App(std::string_view link) {
  return "I'm winnning at Brevanta. Think you can beat me?\nDownload today and join me for an exciting "
         "match\n" +
         std::string(link);
}

std::string Carrom(std::string_view link) {
  return "I'm playing Brevanta.\nDownload today and join me!\n" + std::string(link);
}

std::string MatchWon(int64_t coins, std::string_view link) {
  return "I earned " + std::to_string(coins) +
         " coins playing Brevanta, the most fun soccer game. Download now and join me!\n" + std::string(link);
}

std::string PrivateMatchCode(std::string_view roomName, std::string_view link) {
  return "Join me for a round of Soccer game using the PRIVATE MATCH code " + std::string(roomName) +
         ".\nClick on the link to download this awesome,fun game BREVANTA!\n" + std::string(link);
}

}  // namespace core::share_texts
