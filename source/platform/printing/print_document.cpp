// Printer device contexts and their jobs: one page raster at a time,
// each finished page put into a PDF document of exactly its size, the
// document delivered to its file or its CUPS queue when it ends.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>

#include "platform/printing/printing_internal.h"
#include "platform/win/backend.h"
#include "platform/win/controls/commdlg.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/system/clock.h"
#include "platform/win/system/files.h"

namespace win::printing {

namespace {

// Dots per inch of the page raster, across and down.
constexpr int kDpi = 300;
// Headless, a page takes a second of the clock, the abort procedure
// called at each step of it.
constexpr DWORD kHeadlessPageMs = 1000, kHeadlessStepMs = 50;

// The state of one printer device context, from CreatePrinterDC until the context is deleted.
// Printer, paper, size and abort procedure last that long; StartDoc resets the rest, so one
// context can print several documents in turn.
struct Job {
    Printer printer;
    PrinterMedia paper;
    bool landscape = false;
    int width = 0, height = 0;  // the page raster
    ABORTPROC abort = nullptr;
    bool inDoc = false, inPage = false;
    bool aborted = false;  // the abort procedure ended it
    int pages = 0;
    std::string document;
    std::string target;  // the PDF file (Windows form)
    std::string temp;    // the document while it is written (Windows form)
    HFILE file = HFILE_ERROR;
    size_t written = 0;
    // Once set it stays set until the next StartDoc, so a failure in the middle of the document
    // still counts in EndDoc.
    bool writeFailed = false;
    cairo_surface_t* pdf = nullptr;
};

// The PDF surface keeps a pointer to its Job for WriteOut, so a Job must not move while a document
// is open. The nodes of a std::map stay in place when others come and go.
std::map<HDC, Job> gJobs;
std::string gPagesFolder;
// gJobsDelivered numbers the copies made by KeepCopy. gJobNumber counts the documents started and
// is what StartDoc returns.
int gPagesWritten = 0, gJobsDelivered = 0, gJobNumber = 0;
// 0 means no limit, here and for the pages.
size_t gWriteLimit = 0;
int gPageLimit = 0;
std::vector<testing::DeliveredJob> gDelivered;

// Null for a device context that is not a printer's. The pointer is good until that context is
// deleted.
Job* FindJob(HDC hdc) {
    auto it = gJobs.find(hdc);
    return it == gJobs.end() ? nullptr : &it->second;
}

// The run is headless when the clock function in use is the headless backend's own.
bool SimulatedClock() { return backend::Current().now == backend::Headless().now; }

// PDF sizes are in points, 72 to the inch: 2550 pixels at 300 dpi are 8.5 inches, or 612 points.
double Points(int pixels) { return pixels * 72.0 / kDpi; }

// The stream callback that cairo hands the PDF bytes to, whenever it likes between the creation
// and the finish of the surface. After one failure it refuses all later data, so the file never
// goes on after a gap. With a limit of 1000 and 900 bytes written, 100 more pass and 101 fail.
cairo_status_t WriteOut(void* closure, const unsigned char* data, unsigned int length) {
    Job* job = static_cast<Job*>(closure);
    if (job->writeFailed || (gWriteLimit && job->written + length > gWriteLimit) ||
        _lwrite(job->file, data, length) != length) {
        job->writeFailed = true;
        return CAIRO_STATUS_WRITE_ERROR;
    }
    job->written += length;
    return CAIRO_STATUS_SUCCESS;
}

// Drops whatever the document has made: nothing is delivered.
void DropDocument(Job& job) {
    // The surface goes first, because destroying it may still call WriteOut, which needs the open
    // file; only then is the file closed and deleted. Each step checks and resets its own field,
    // so a second call does no harm.
    if (job.pdf) {
        // Finishing writes what is left; the file goes all the same.
        Cairo()->surface_destroy(job.pdf);
        job.pdf = nullptr;
    }
    if (job.file != HFILE_ERROR) _lclose(job.file);
    job.file = HFILE_ERROR;
    // EndDoc empties temp once the file has taken its target's place, and then nothing is deleted
    // here.
    if (!job.temp.empty()) DeleteFile(job.temp.c_str());
    job.temp.clear();
    job.inDoc = job.inPage = false;
}

// Given to CreatePageDC as the callback for a deleted context, so deleting one in the middle of a
// document drops the document as well.
void Deleted(HDC hdc) {
    if (Job* job = FindJob(hdc)) DropDocument(*job);
    gJobs.erase(hdc);
}

// The folder of a Windows-form path, with its last separator.
std::string FolderOf(const std::string& path) {
    // "C:\out\a.pdf" gives "C:\out\", "C:a.pdf" gives "C:" and "a.pdf" gives an empty string.
    const size_t slash = path.find_last_of("\\/:");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The name the "PDF file" printer writes to, asked for with the save
// dialog; false when the user cancels.
bool AskForPdfFile(const Job& job, std::string* out) {
    char name[MAX_PATH] = {};
    std::string suggested;
    // The document's name becomes the suggested file name, without the characters that Windows
    // does not allow in one.
    for (char c : job.document)
        if (c != '\\' && c != '/' && c != ':' && c != '*' && c != '?' && c != '"' && c != '<' && c != '>' && c != '|')
            suggested += c;
    if (suggested.empty()) suggested = "Printed";
    // With MAX_PATH at 260 at most 252 characters stay; ".pdf" and the closing zero make 257,
    // which fits the buffer for the copy below.
    suggested = suggested.substr(0, MAX_PATH - 8) + ".pdf";
    std::memcpy(name, suggested.c_str(), suggested.size() + 1);
    OPENFILENAME ofn;
    // Pairs of label and pattern, each ended by a zero. The literal's own closing zero is the
    // extra one that ends the list.
    ofn.lpstrFilter = "PDF files (*.pdf)\0*.pdf\0";
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = name;
    ofn.nMaxFile = sizeof name;
    ofn.lpstrTitle = "Print to a PDF file";
    ofn.lpstrDefExt = "pdf";
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    if (!GetSaveFileName(&ofn)) return false;
    *out = name;
    return true;
}

// The creation date: the clock's, so that a headless run repeats exactly.
std::string CreationDate() {
    SYSTEMTIME t;
    GetLocalTime(&t);
    char text[64];
    std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u", unsigned(t.wYear), unsigned(t.wMonth),
                  unsigned(t.wDay), unsigned(t.wHour), unsigned(t.wMinute), unsigned(t.wSecond));
    return text;
}

// Calls the abort procedure; false when it ends the job.
bool KeepGoing(HDC hdc, Job& job, int code) {
    // Without a procedure the job goes on. A refusal only sets aborted: StartPage then turns
    // further pages away and EndDoc delivers nothing, but the document stays open until one of the
    // closing calls.
    if (!job.abort) return true;
    if (job.abort(hdc, code)) return true;
    job.aborted = true;
    return false;
}

std::string HostPath(const std::string& windowsPath) {
    char host[4096];
    return MapToHostPath(windowsPath.c_str(), host, sizeof host) ? std::string(host) : std::string();
}

void KeepCopy(const std::string& windowsPath) {
    // Copies are kept only in a headless run with a folder set. EndDoc calls this before the
    // delivery, so a copy can exist for a document that was then not delivered. A failure is
    // reported but does not affect the job.
    if (gPagesFolder.empty() || !SimulatedClock()) return;
    const std::string from = HostPath(windowsPath);
    std::error_code error;
    const std::string to = gPagesFolder + "/job-" + std::to_string(++gJobsDelivered) + ".pdf";
    if (from.empty() || !std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error))
        std::fprintf(stderr, "printing: cannot keep %s\n", to.c_str());
}

// Hands the finished document to its CUPS queue; false when any step
// fails (the job is then cancelled).
bool SendToQueue(const Job& job) {
    const CupsCalls* cups = Cups();
    if (!cups) return false;
    const char* queue = job.printer.info.name.c_str();
    int count = 0;
    cups_option_t* options = nullptr;
    // The paper is the only option sent. Landscape needs none, as the page raster already has its
    // sides swapped.
    count = cups->addOption("media", job.paper.name.c_str(), count, &options);
    const int id = cups->createJob(CUPS_HTTP_DEFAULT, queue, job.document.c_str(), count, options);
    cups->freeOptions(count, options);
    // No job exists yet, so there is nothing to cancel.
    if (id <= 0) {
        std::fprintf(stderr, "printing: %s: %s\n", queue, cups->lastErrorString());
        return false;
    }
    bool sent = cups->startDocument(CUPS_HTTP_DEFAULT, queue, id, job.document.c_str(), CUPS_FORMAT_PDF, 1) ==
                HTTP_STATUS_CONTINUE;
    const HFILE in = sent ? _lopen(job.temp.c_str(), OF_READ) : HFILE_ERROR;
    if (in == HFILE_ERROR) sent = false;
    // Static to keep 64 KB off the stack.
    static char buffer[65536];
    for (UINT n = 0; sent && (n = _lread(in, buffer, sizeof buffer)) > 0;) {
        // A failed read comes back as HFILE_ERROR_COUNT, which would otherwise pass for a number
        // of bytes.
        if (n == HFILE_ERROR_COUNT || cups->writeRequestData(CUPS_HTTP_DEFAULT, buffer, n) != HTTP_STATUS_CONTINUE)
            sent = false;
    }
    if (in != HFILE_ERROR) _lclose(in);
    // The document ends either way, so that the connection is free again.
    const ipp_status_t status = cups->finishDocument(CUPS_HTTP_DEFAULT, queue);
    // The IPP statuses up to this one are all forms of success; the errors lie above it.
    if (status > IPP_STATUS_OK_CONFLICTING) sent = false;
    if (!sent) {
        // The message is fetched before the cancel, which is a CUPS call of its own and could
        // replace it.
        std::fprintf(stderr, "printing: %s: %s\n", queue, cups->lastErrorString());
        // Without this the queue would keep a job with half a document or none.
        cups->cancelJob2(CUPS_HTTP_DEFAULT, queue, id, 0);
    }
    return sent;
}

}  // namespace

void ResetDocuments() {
    // The handles are collected first, because DeleteDC leads to Deleted, which erases from gJobs
    // and would break a loop over it.
    std::vector<HDC> dcs;
    for (auto& [hdc, job] : gJobs) dcs.push_back(hdc);
    for (HDC hdc : dcs) DeleteDC(hdc);
    gJobs.clear();
    gPagesFolder.clear();
    gPagesWritten = gJobsDelivered = gJobNumber = 0;
    gWriteLimit = 0;
    gPageLimit = 0;
    gDelivered.clear();
}

}  // namespace win::printing

namespace win {

using namespace printing;

// Returns 0 when no printer is named or known, or when the paper's size is out of range. DEVNAMES
// goes before DEVMODE for the name, as in StartChoice.
HDC CreatePrinterDC(HGLOBAL devNames, HGLOBAL devMode) {
    DEVMODE mode;
    const bool hasMode = ReadDevMode(devMode, &mode);
    std::string device = DevNamesDevice(devNames);
    if (device.empty() && hasMode) device = mode.dmDeviceName;
    Job job;
    if (device.empty() || !FindPrinter(device, &job.printer)) return 0;
    job.paper = job.printer.info.media;
    if (hasMode) {
        bool found = false;
        for (const auto& p : job.printer.papers)
            if (p.name == mode.dmFormName) {
                job.paper = p;
                found = true;
            }
        // A form the printer does not list is taken by its measures. DEVMODE counts in tenths of a
        // millimetre and the papers in hundredths, so 2159 becomes 21590.
        if (!found && mode.dmPaperWidth > 0 && mode.dmPaperLength > 0) {
            job.paper.name = mode.dmFormName;
            job.paper.width = mode.dmPaperWidth * 10;
            job.paper.length = mode.dmPaperLength * 10;
        }
        job.landscape = mode.dmOrientation == DMORIENT_LANDSCAPE;
    }
    // Pages of more than a square metre or less than a centimetre are no paper.
    if (job.paper.width < 1000 || job.paper.length < 1000 || job.paper.width > 100000 || job.paper.length > 100000)
        return 0;
    // 2540 hundredths of a millimetre make an inch: a width of 21000 gives 2480.3 and so 2480
    // pixels, and a length of 29700 gives 3508.
    int w = int(std::lround(job.paper.width * double(kDpi) / 2540));
    int h = int(std::lround(job.paper.length * double(kDpi) / 2540));
    // The paper is measured upright, so landscape swaps the sides only after the conversion.
    if (job.landscape) std::swap(w, h);
    job.width = w;
    job.height = h;
    HDC hdc = CreatePageDC(w, h, kDpi, kDpi, Deleted);
    if (hdc) gJobs[hdc] = std::move(job);
    return hdc;
}

int SetAbortProc(HDC hdc, ABORTPROC proc) {
    Job* job = FindJob(hdc);
    if (!job) return SP_ERROR;
    // Kept across documents, since StartDoc does not reset it. A null procedure switches the calls
    // off.
    job->abort = proc;
    return 1;
}

int StartDoc(HDC hdc, const DOCINFO* doc) {
    Job* job = FindJob(hdc);
    const CairoCalls* cairo = Cairo();
    // One document at a time for each context; the next can start after EndDoc or AbortDoc.
    if (!job || job->inDoc || !cairo) return SP_ERROR;
    job->document = doc && doc->lpszDocName ? doc->lpszDocName : "";
    job->aborted = job->writeFailed = false;
    job->pages = 0;
    job->written = 0;
    job->target.clear();
    char temp[MAX_PATH] = {};
    std::string folder;
    if (job->printer.info.pdf) {
        // An output name from the caller saves asking the user. Cancelling the dialog returns
        // before any file is made.
        if (doc && doc->lpszOutput && *doc->lpszOutput)
            job->target = doc->lpszOutput;
        else if (!AskForPdfFile(*job, &job->target))
            return SP_USERABORT;
        // Written beside its file, and put in its place only when whole.
        folder = FolderOf(job->target);
    } else {
        char tempFolder[MAX_PATH] = {};
        if (GetTempPath(sizeof tempFolder, tempFolder)) folder = tempFolder;
    }
    if (folder.empty() || !GetTempFileName(folder.c_str(), "prt", 0, temp)) return SP_ERROR;
    // From here on DropDocument knows the file and removes it on failure.
    job->temp = temp;
    job->file = _lcreat(temp, 0);
    if (job->file == HFILE_ERROR) {
        DropDocument(*job);
        return SP_ERROR;
    }
    job->pdf = cairo->pdf_surface_create_for_stream(WriteOut, job, Points(job->width), Points(job->height));
    // Cairo reports a failed creation through the status of the surface it returns, not through a
    // null pointer.
    if (cairo->surface_status(job->pdf) != CAIRO_STATUS_SUCCESS) {
        DropDocument(*job);
        return SP_ERROR;
    }
    cairo->pdf_surface_set_metadata(job->pdf, CAIRO_PDF_METADATA_TITLE, job->document.c_str());
    cairo->pdf_surface_set_metadata(job->pdf, CAIRO_PDF_METADATA_CREATOR, "Stackwright Player");
    const std::string date = CreationDate();
    cairo->pdf_surface_set_metadata(job->pdf, CAIRO_PDF_METADATA_CREATE_DATE, date.c_str());
    // Set last, so that a StartDoc that failed leaves the context free for another try.
    job->inDoc = true;
    return ++gJobNumber;
}

int StartPage(HDC hdc) {
    Job* job = FindJob(hdc);
    if (!job || !job->inDoc) return SP_ERROR;
    if (job->aborted) return SP_APPABORT;
    // pages counts finished pages: with a limit of 2 the third StartPage fails.
    if (gPageLimit && job->pages >= gPageLimit) return SP_ERROR;
    // All pages share the context's one raster, which still shows the page before.
    ClearPage(hdc);
    job->inPage = true;
    return 1;
}

int EndPage(HDC hdc) {
    Job* job = FindJob(hdc);
    if (!job || !job->inPage) return SP_ERROR;
    // Cleared before anything can fail. A page still open at EndDoc makes the document incomplete.
    job->inPage = false;
    const CairoCalls* cairo = Cairo();
    PagePixels page;
    if (!GetPagePixels(hdc, &page)) return SP_ERROR;
    // Cairo takes a new page size only before anything is drawn on the page.
    cairo->pdf_surface_set_size(job->pdf, Points(page.width), Points(page.height));
    // Wraps the context's own pixels without copying them, so they must stay in place until the
    // surface is finished below.
    cairo_surface_t* raster = cairo->image_surface_create_for_data(
        const_cast<unsigned char*>(page.bits), CAIRO_FORMAT_RGB24, page.width, page.height, int(page.stride));
    cairo_t* cr = cairo->create(job->pdf);
    // The factor is 0.24: a raster 2550 pixels wide fills the 612 points of its page.
    cairo->scale(cr, 72.0 / kDpi, 72.0 / kDpi);
    cairo->set_source_surface(cr, raster, 0, 0);
    // The filter belongs to the source pattern, so it can be set only after the source. Nearest
    // keeps the pixels from being blended when scaled.
    cairo->pattern_set_filter(cairo->get_source(cr), CAIRO_FILTER_NEAREST);
    cairo->paint(cr);
    cairo->show_page(cr);
    // Read before destroy, after which the context can no longer be asked.
    const cairo_status_t drawn = cairo->status(cr);
    cairo->destroy(cr);
    // Finished here, so that the document never reads the raster again.
    cairo->surface_finish(raster);
    cairo->surface_destroy(raster);
    ++job->pages;
    if (!gPagesFolder.empty() && SimulatedClock()) {
        const std::string png = gPagesFolder + "/page-" + std::to_string(++gPagesWritten) + ".png";
        if (!WritePng(hdc, png.c_str())) std::fprintf(stderr, "printing: cannot write %s\n", png.c_str());
    }
    if (job->writeFailed) {
        // The abort procedure is told of the full disk. Its answer can mark the job aborted but
        // does not change the result here.
        KeepGoing(hdc, *job, SP_OUTOFDISK);
        return SP_OUTOFDISK;
    }
    if (drawn != CAIRO_STATUS_SUCCESS || cairo->surface_status(job->pdf) != CAIRO_STATUS_SUCCESS) return SP_ERROR;
    // On a real clock the procedure is asked once for each page. The headless loop below asks it
    // 20 times, 1000 ms in steps of 50.
    if (!SimulatedClock()) return KeepGoing(hdc, *job, 0) ? 1 : SP_APPABORT;
    for (DWORD spent = 0; spent < kHeadlessPageMs; spent += kHeadlessStepMs) {
        PlatformWait(WaitKind::Time, kHeadlessStepMs);
        // Looked up afresh, so that a context deleted during the wait gives an error and not a
        // dead pointer.
        job = FindJob(hdc);
        if (!job) return SP_ERROR;
        if (!KeepGoing(hdc, *job, 0)) return SP_APPABORT;
    }
    return 1;
}

int EndDoc(HDC hdc) {
    Job* job = FindJob(hdc);
    if (!job || !job->inDoc) return SP_ERROR;
    const CairoCalls* cairo = Cairo();
    // Finishing sends the rest of the PDF through WriteOut, so the file must still be open, and
    // the status and writeFailed are final only after it.
    cairo->surface_finish(job->pdf);
    const bool whole =
        cairo->surface_status(job->pdf) == CAIRO_STATUS_SUCCESS && !job->writeFailed && !job->aborted && !job->inPage;
    cairo->surface_destroy(job->pdf);
    job->pdf = nullptr;
    // A close that fails counts as a failed write, and nothing is delivered.
    const bool closed = _lclose(job->file) == 0;
    job->file = HFILE_ERROR;
    bool delivered = false;
    if (whole && closed) {
        // Before the delivery, while the document is still at its temporary path.
        KeepCopy(job->temp);
        if (job->printer.info.pdf) {
            delivered = ReplaceFile(job->target.c_str(), job->temp.c_str());
            // The temporary file is now the target, so DropDocument has nothing left to delete.
            if (delivered) job->temp.clear();
        } else {
            delivered = SendToQueue(*job);
        }
    }
    if (delivered) gDelivered.push_back({job->printer.info.name, job->document, job->pages});
    // Runs after success and failure alike: it removes a temporary file still there and ends the
    // document.
    DropDocument(*job);
    return delivered ? gJobNumber : SP_ERROR;
}

int AbortDoc(HDC hdc) {
    Job* job = FindJob(hdc);
    if (!job) return SP_ERROR;
    // The context and its abort procedure stay, so StartDoc can be called again.
    DropDocument(*job);
    return 1;
}

// Null or an empty path stops the keeping of pages and documents.
void SetPrintedPagesFolder(const char* hostPath) { gPagesFolder = hostPath ? hostPath : ""; }

namespace testing {

void SetPrintWriteLimit(size_t bytes) { gWriteLimit = bytes; }
void SetPrintPageLimit(int pages) { gPageLimit = pages; }
// A reference to the live list, which grows with each delivery and is emptied by ResetPrinting.
const std::vector<DeliveredJob>& DeliveredJobs() { return gDelivered; }

void ResetPrinting() {
    ResetDocuments();
    ResetDialogs();
}

}  // namespace testing

}  // namespace win
