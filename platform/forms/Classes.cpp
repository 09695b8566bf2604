#include "platform/forms/Classes.h"

#include <algorithm>

#include "platform/forms/Forms.h"

TComponent::TComponent(TComponent* owner) : owner_(owner) {}

TComponent::~TComponent() {
  DestroyOwned();
}

void TComponent::DestroyOwned() {
  while (!owned_.empty()) {
    // Release first, so that a component asking its owner during its destruction finds a
    // consistent list.
    std::unique_ptr<TComponent> last = std::move(owned_.back());
    owned_.pop_back();
    last.reset();
  }
}

void TComponent::Adopt(std::unique_ptr<TComponent> child) {
  owned_.push_back(std::move(child));
}

namespace platform {

void Dispatch(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const EAbort&) {
    // Silent by design.
  } catch (const std::exception& error) {
    if (Application) {
      Application->HandleException(error);
    }
  }
}

}  // namespace platform
