/*
 * Keeps the process's one ScreenRequests in a function-local static that starts as NoScreens,
 * whose methods do nothing; install replaces it, and current hands out a reference to whatever is
 * installed now.
 */
#include "core/platform/screens/screen_requests.h"

namespace {

// No window: no navigator, and requests for screens have nowhere to go.
class NoScreens final : public ScreenRequests
{
public:
    NavigatorContext currentContext() const override { return {}; }
    void showOnly(const NavigatorContext &, const QString &) override {}
    void showNotice(const SnackbarInfo &) override {}
    void dismissCurrentNotice() override {}
};

std::unique_ptr<ScreenRequests> &installed()
{
    static std::unique_ptr<ScreenRequests> requests = std::make_unique<NoScreens>();
    return requests;
}

} // namespace

ScreenRequests &ScreenRequests::current()
{
    return *installed();
}

void ScreenRequests::install(std::unique_ptr<ScreenRequests> requests)
{
    // The old object is destroyed here, so a reference taken earlier from current must not be used
    // afterwards.
    installed() = std::move(requests);
}
