/*
 * Keeps one queue per device and passes its payloads to AWSLambda::Invoke one at a time. An entry
 * stays at the front until its answer arrives, so a non-empty queue means a request is in flight
 * and Send only has to append.
 */
#include "social/cloud_uploads.h"

#include "core/leader_board_manager.h"
#include "social/aws_lambda.h"

namespace social {

CloudUploads& CloudUploads::For(engine::Device& device) {
  std::shared_ptr<CloudUploads>& slot = uploads_.GetFor(device);
  if (!slot) slot = std::make_shared<CloudUploads>(device);
  return *slot;
}

void CloudUploads::Send(std::string userId, std::string payload) {
  queue_.push_back(Upload{std::move(userId), std::move(payload)});
  if (queue_.size() == 1) SendFront();
}

void CloudUploads::SendFront() {
  // Without a cloud client the answer comes at once, inside Invoke; the loop then sends the rest in
  // order without growing the stack.
  while (!queue_.empty()) {
    // These flags tell the two kinds of answer apart. During Invoke, inCall is true and the
    // callback leaves the next send to the loop; afterwards it is false and the callback calls
    // SendFront itself.
    auto inCall = std::make_shared<bool>(true);
    auto answeredAtOnce = std::make_shared<bool>(false);
    AWSLambda::Invoke(core::LeaderBoardManager::ZQLSaveUserData, queue_.front().payload,
                      [weak = weak_from_this(), inCall,
                       answeredAtOnce](const std::optional<engine::cloud::InvokeResult>& result) {
                        // An answer may arrive after the queue is gone, and is then ignored.
                        const std::shared_ptr<CloudUploads> self = weak.lock();
                        if (!self) return;
                        std::optional<std::string> error;
                        if (!result) {
                          error = "no cloud client";
                        } else if (!result->ok()) {
                          error = *result->exception;
                        }
                        self->OnAnswered(error);
                        if (*inCall) {
                          *answeredAtOnce = true;
                          return;
                        }
                        self->SendFront();
                      });
    *inCall = false;
    if (!*answeredAtOnce) return;
  }
}

void CloudUploads::OnAnswered(const std::optional<std::string>& error) {
  if (queue_.empty()) return;
  // A successful answer carries nothing the game needs.
  if (error) {
    device_.log().warn("Failed to save user details for id {}. Error: {}", queue_.front().userId, *error);
  }
  // A failed save is dropped too, so it cannot block those behind it.
  queue_.pop_front();
}

}  // namespace social
