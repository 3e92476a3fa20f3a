// The print queue as Print Manager sees and steers it: every job of the session in the order it
// started, with its state and progress, and the calls that hold a printer or a job before its
// next transfer, let it go again, and delete a job.
#pragma once

#include "w16/api_types.h"

// A job's state.
#define SJ_SPOOLING 1  // its program is still drawing it
#define SJ_PRINTING 2  // a page of it is being sent to its port
#define SJ_PAUSED 3    // waiting before its next transfer, itself or its printer held
#define SJ_PRINTED 4   // sent whole; its file is written
#define SJ_CANCELLED 5 // deleted by the user, or cancelled by its program
#define SJ_FAILED 6    // ended with an error
#define SJ_SENDING 7   // its file is being sent on to the host printer its port is connected to
#define SJ_SENT 8      // the host's print server took it: szHostState says how it stands there

#pragma pack(push, 1)
typedef struct tagSPOOLJOB {
    WORD wJob; // its number, from 1
    WORD wState;
    WORD wPages;       // the pages spooled so far
    WORD wSendingPage; // the page being sent, from 1, or 0
    DWORD dwSize;      // the bytes of its file once written, else 0
    short nStatus;     // the code a failed job ended with
    char szDocument[64];
    char szPrinter[64]; // the device name
    char szPort[128];   // LPT1:, FILE:, or the DOS file it was sent to
    char szFile[256];   // the file it was written to, or ""
    // For a port connected to a host printer: where the job went ("cups:Office"), the print
    // server's number for it (0 until it took the job), its state there as last heard
    // ("pending", "processing", "completed"...), and the server's word on it or why it could
    // not be sent.
    char szHost[128];
    DWORD dwHostJob;
    char szHostState[32];
    char szHostMessage[128];
} SPOOLJOB;
#pragma pack(pop)

W16_BEGIN_DECLS

// Copies up to wMax of the queue's jobs, oldest first, and answers how many it holds; a job
// deleted after it ended has left the queue.
W16_API WORD GetSpoolJobs(SPOOLJOB* lpJobs, WORD wMax);
// Holds or lets go a printer (its device name on a port): a held printer's jobs wait before
// their next transfer, their programs' abort procedures still called.
W16_API BOOL HoldSpoolPrinter(LPCSTR lpszPrinter, LPCSTR lpszPort, BOOL bHold);
W16_API BOOL IsSpoolPrinterHeld(LPCSTR lpszPrinter, LPCSTR lpszPort);
// Holds or lets go one running job; FALSE for a job that is not running.
W16_API BOOL HoldSpoolJob(WORD wJob, BOOL bHold);
// Cancels a running job (its program's next print call fails with SP_USERABORT), or takes an
// ended one off the queue; FALSE for a job the queue does not hold.
W16_API BOOL DeleteSpoolJob(WORD wJob);

W16_END_DECLS
