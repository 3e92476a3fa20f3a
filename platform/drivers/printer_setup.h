// The drivers' own setup dialog (template SETUP of each driver module): orientation, paper
// size and source, copies, and what the printer has of resolution, colour and duplex. Modal to
// the caller's window; OK keeps the choice in the settings, Cancel leaves them as they were.
#pragma once

#include "printer_driver.h"
#include "printer_setup_ids.h"

struct SetupRequest {
    const PrinterModel* model;
    DEVMODE* settings;
    LPCSTR device;
    LPCSTR port;
};

// IDOK with the settings changed, IDCANCEL with them untouched.
short RunSetupDialog(HWND hOwner, HMODULE hModule, SetupRequest* request);
