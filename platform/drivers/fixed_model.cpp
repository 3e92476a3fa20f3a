// The drivers of one printer: every device they print on is the printer their module describes.
#include "printer_driver.h"

const PrinterModel& DriverModel(LPCSTR, LPCSTR) {
    return kPrinterModel;
}

const PrinterModel& DriverModelOf(LPCDEVMODE) {
    return kPrinterModel;
}
