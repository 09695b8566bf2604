// Base classes of the form library: objects, components with owners, events and exceptions.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

// The form library throws and catches the exceptions of the system layer.
#include "platform/base/Exceptions.h"

class TObject {
 public:
  virtual ~TObject() = default;
};

namespace platform {
// Runs an event handler. What it throws goes to Application->HandleException, which shows the
// standard error box (EAbort ends the handler without one); the handler ends there and the
// program goes on.
void Dispatch(const std::function<void()>& handler);
}  // namespace platform

// An event slot. Calling it runs the assigned handler through platform::Dispatch, so an error in
// a handler ends that handler only, however the event was raised; an empty slot does nothing.
template <class... Args>
class TEvent {
 public:
  TEvent() = default;
  TEvent(std::nullptr_t) {}
  template <class F>
  requires(!std::is_same_v<std::decay_t<F>, TEvent> && std::is_invocable_v<F&, Args...>)
      TEvent(F handler)
      : handler_(std::move(handler)) {}

  explicit operator bool() const { return static_cast<bool>(handler_); }
  void operator()(Args... args) const {
    if (!handler_) return;
    platform::Dispatch([&] { handler_(args...); });
  }
  // The handler object when it is of type T (as std::function::target).
  template <class T>
  const T* target() const {
    return handler_.template target<T>();
  }

 private:
  std::function<void(Args...)> handler_;
};

using TNotifyEvent = TEvent<TObject*>;

// A component owns the components created with it as owner and destroys them, the last created
// first, before itself.
class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* owner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return owner_; }
  // The owned components in order of creation.
  int ComponentCount() const { return static_cast<int>(owned_.size()); }
  TComponent* Components(int index) const {
    return owned_.at(static_cast<std::size_t>(index)).get();
  }

  // Creates a component owned by this one.
  template <class T, class... Args>
  T* Create(Args&&... args) {
    auto child = std::make_unique<T>(this, std::forward<Args>(args)...);
    T* raw = child.get();
    Adopt(std::move(child));
    return raw;
  }

 protected:
  void DestroyOwned();

 private:
  void Adopt(std::unique_ptr<TComponent> child);

  TComponent* owner_;
  std::vector<std::unique_ptr<TComponent>> owned_;
};
