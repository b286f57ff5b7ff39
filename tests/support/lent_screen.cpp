#include "tests/support/lent_screen.hpp"

#include <mutex>
#include <utility>
#include <vector>

namespace rivo::testing {

namespace {

// The screens given back, each as a later borrower left it.
struct SpareScreens {
    std::mutex mutex;
    std::vector<std::unique_ptr<Screen>> screens;
};

SpareScreens& spare_screens() {
    static SpareScreens spare;
    return spare;
}

const Screen& new_screen() {
    static const Screen screen;
    return screen;
}

}  // namespace

LentScreen::LentScreen() {
    {
        SpareScreens& spare = spare_screens();
        const std::lock_guard<std::mutex> lock(spare.mutex);
        if (!spare.screens.empty()) {
            screen_ = std::move(spare.screens.back());
            spare.screens.pop_back();
        }
    }
    if (!screen_) {
        screen_ = std::make_unique<Screen>();
        return;
    }
    *screen_ = new_screen();  // copied into what it holds: nothing is allocated
}

LentScreen::~LentScreen() {
    SpareScreens& spare = spare_screens();
    const std::lock_guard<std::mutex> lock(spare.mutex);
    spare.screens.push_back(std::move(screen_));
}

}  // namespace rivo::testing
