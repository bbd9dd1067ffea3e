/*
 * Waits for the home controller's user info, then sets the chosen report type back to the saved
 * one.
 */
#include "ui/features/home/presentation/widgets/printer_settings_reload.h"

#include "core/features/home/presentation/pages/homepage_controller.h"

QCoro::Task<void> reloadPrinterSettings(Ref ref)
{
    co_await ref.read(homePageControllerProvider)->getUserInfo();
    ref.set(selectedReportTypeIndexProvider, ref.read(savedReportTypeIndexProvider));
}
