#pragma once
// A list of handlers that a control calls when something happens to it (a click, a changed value).
// Handlers may add or remove handlers, or destroy the control, while they run: Invoke works on a copy.

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace engine {

template <class... Args>
class UiEvent {
 public:
  using Handler = std::function<void(Args...)>;

  // Returns an id for RemoveListener.
  std::size_t AddListener(Handler handler) {
    handlers_.push_back({++lastId_, std::move(handler)});
    return lastId_;
  }
  void RemoveListener(std::size_t id) {
    std::erase_if(handlers_, [id](const Entry& e) { return e.id == id; });
  }
  void RemoveAllListeners() { handlers_.clear(); }
  std::size_t listenerCount() const { return handlers_.size(); }

  void Invoke(Args... args) const {
    const std::vector<Entry> snapshot = handlers_;
    for (const Entry& e : snapshot) {
      if (e.handler) e.handler(args...);
    }
  }

 private:
  struct Entry {
    std::size_t id;
    Handler handler;
  };
  std::vector<Entry> handlers_;
  std::size_t lastId_ = 0;
};

}  // namespace engine
