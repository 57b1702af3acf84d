// Shared inner workings of the printing files: the libraries they call
// through, the printers and their papers. Not for callers outside.
#pragma once

#include <cairo-pdf.h>
#include <cairo.h>
#include <cups/cups.h>

#include <string>
#include <vector>

#include "platform/printing/printing.h"

namespace win::printing {

// cairo's calls, found in the library at first use.
struct CairoCalls {
    decltype(&cairo_pdf_surface_create_for_stream) pdf_surface_create_for_stream;
    decltype(&cairo_pdf_surface_set_size) pdf_surface_set_size;
    decltype(&cairo_pdf_surface_set_metadata) pdf_surface_set_metadata;
    decltype(&cairo_image_surface_create_for_data) image_surface_create_for_data;
    decltype(&cairo_surface_finish) surface_finish;
    decltype(&cairo_surface_status) surface_status;
    decltype(&cairo_surface_destroy) surface_destroy;
    decltype(&cairo_create) create;
    decltype(&cairo_destroy) destroy;
    decltype(&cairo_status) status;
    decltype(&cairo_scale) scale;
    decltype(&cairo_set_source_surface) set_source_surface;
    decltype(&cairo_get_source) get_source;
    decltype(&cairo_pattern_set_filter) pattern_set_filter;
    decltype(&cairo_paint) paint;
    decltype(&cairo_show_page) show_page;
    decltype(&cairo_status_to_string) status_to_string;
};

// CUPS's calls, likewise.
struct CupsCalls {
    decltype(&cupsGetDests2) getDests2;
    decltype(&cupsFreeDests) freeDests;
    decltype(&cupsCopyDestInfo) copyDestInfo;
    decltype(&cupsFreeDestInfo) freeDestInfo;
    decltype(&cupsFindDestDefault) findDestDefault;
    decltype(&::ippGetString) getString;
    decltype(&cupsGetDestMediaByName) getDestMediaByName;
    decltype(&cupsGetDestMediaCount) getDestMediaCount;
    decltype(&cupsGetDestMediaByIndex) getDestMediaByIndex;
    decltype(&cupsAddOption) addOption;
    decltype(&cupsFreeOptions) freeOptions;
    decltype(&cupsCreateJob) createJob;
    decltype(&cupsStartDocument) startDocument;
    decltype(&cupsWriteRequestData) writeRequestData;
    decltype(&cupsFinishDocument) finishDocument;
    decltype(&cupsCancelJob2) cancelJob2;
    decltype(&cupsLastErrorString) lastErrorString;
};

// Null when the library or any of its calls is missing; *why then says
// what (each library is tried once per process).
const CairoCalls* Cairo(std::string* why = nullptr);
const CupsCalls* Cups(std::string* why = nullptr);

// The printers (printer_list.cpp).
struct Printer {
    PrinterInfo info;
    std::vector<PrinterMedia> papers;  // the default first
};
// Every printer, the built-in one first; false when none can print.
std::vector<Printer> ListPrinters();
bool FindPrinter(const std::string& name, Printer* out);
// The built-in printer's default paper: the system's paper size
// ($PAPERSIZE, else /etc/papersize), else US Letter.
PrinterMedia DefaultPdfPaper();

// Device names and modes in their blocks.
HGLOBAL NewDevNames(const Printer& printer);
HGLOBAL NewDevMode(const Printer& printer, const PrinterMedia& paper, short orientation);
// The device name a block holds; empty for a bad block.
std::string DevNamesDevice(HGLOBAL devNames);
// A copy of a mode block; false for a bad block.
bool ReadDevMode(HGLOBAL devMode, DEVMODE* out);

// Drops the printer DCs and their jobs (print_document.cpp).
void ResetDocuments();
void ResetDialogs();

}  // namespace win::printing
