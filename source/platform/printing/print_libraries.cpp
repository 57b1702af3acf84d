// cairo and CUPS, loaded when printing first needs them, so that the player
// runs on a machine without either. Every call is looked up, and a library
// missing any of them counts as missing.
#include "platform/printing/printing_internal.h"
#include "platform/win/system/library.h"

namespace win::printing {

namespace {

// tried is kept apart from ok so that a library that failed to load is not looked for again at
// every call; why then still holds the reason.
template <class Calls>
struct Loaded {
    bool tried = false;
    bool ok = false;
    std::string why;
    Calls calls{};
};

Loaded<CairoCalls> gCairo;
Loaded<CupsCalls> gCups;

void LoadCairo() {
    auto& l = gCairo;
    l.tried = true;
    // The handle is not kept and the library is not closed here, because the looked-up calls point
    // into it for the rest of the run.
    void* library = OpenSystemLibrary("libcairo.so.2", &l.why);
    if (!library) return;
    // One binder does all the lookups and gathers their outcome in its ok, which is read once
    // after the last of them.
    CallBinder bind{library, &l.why};
    CairoCalls& c = l.calls;
    bind(c.pdf_surface_create_for_stream, "cairo_pdf_surface_create_for_stream");
    bind(c.pdf_surface_set_size, "cairo_pdf_surface_set_size");
    bind(c.pdf_surface_set_metadata, "cairo_pdf_surface_set_metadata");
    bind(c.image_surface_create_for_data, "cairo_image_surface_create_for_data");
    bind(c.surface_finish, "cairo_surface_finish");
    bind(c.surface_status, "cairo_surface_status");
    bind(c.surface_destroy, "cairo_surface_destroy");
    bind(c.create, "cairo_create");
    bind(c.destroy, "cairo_destroy");
    bind(c.status, "cairo_status");
    bind(c.scale, "cairo_scale");
    bind(c.set_source_surface, "cairo_set_source_surface");
    bind(c.get_source, "cairo_get_source");
    bind(c.pattern_set_filter, "cairo_pattern_set_filter");
    bind(c.paint, "cairo_paint");
    bind(c.show_page, "cairo_show_page");
    bind(c.status_to_string, "cairo_status_to_string");
    l.ok = bind.ok;
    // The reason from a failed lookup gets the library's name in front. When the library does not
    // open, the reason stays as OpenSystemLibrary gave it.
    if (!l.ok) l.why = "libcairo.so.2: " + l.why;
}

// Works as LoadCairo does, on a record of its own, so either library can be missing without the
// other.
void LoadCups() {
    auto& l = gCups;
    l.tried = true;
    void* library = OpenSystemLibrary("libcups.so.2", &l.why);
    if (!library) return;
    CallBinder bind{library, &l.why};
    CupsCalls& c = l.calls;
    bind(c.getDests2, "cupsGetDests2");
    bind(c.freeDests, "cupsFreeDests");
    bind(c.copyDestInfo, "cupsCopyDestInfo");
    bind(c.freeDestInfo, "cupsFreeDestInfo");
    bind(c.findDestDefault, "cupsFindDestDefault");
    bind(c.getString, "ippGetString");
    bind(c.getDestMediaByName, "cupsGetDestMediaByName");
    bind(c.getDestMediaCount, "cupsGetDestMediaCount");
    bind(c.getDestMediaByIndex, "cupsGetDestMediaByIndex");
    bind(c.addOption, "cupsAddOption");
    bind(c.freeOptions, "cupsFreeOptions");
    bind(c.createJob, "cupsCreateJob");
    bind(c.startDocument, "cupsStartDocument");
    bind(c.writeRequestData, "cupsWriteRequestData");
    bind(c.finishDocument, "cupsFinishDocument");
    bind(c.cancelJob2, "cupsCancelJob2");
    bind(c.lastErrorString, "cupsLastErrorString");
    l.ok = bind.ok;
    if (!l.ok) l.why = "libcups.so.2: " + l.why;
}

}  // namespace

// Returns the table of calls, or null when the library or any call is missing, so a caller never
// gets a table with gaps. The table is static, and the pointer stays good. The reason is copied
// out whenever it is asked for, also on a later call after a failed load.
const CairoCalls* Cairo(std::string* why) {
    if (!gCairo.tried) LoadCairo();
    if (why) *why = gCairo.why;
    return gCairo.ok ? &gCairo.calls : nullptr;
}

const CupsCalls* Cups(std::string* why) {
    if (!gCups.tried) LoadCups();
    // SendToQueue asks without a reason and simply gives up on null.
    if (why) *why = gCups.why;
    return gCups.ok ? &gCups.calls : nullptr;
}

}  // namespace win::printing

namespace win {

std::string PrintingUnavailable() {
    std::string why;
    // Only cairo decides, because every document is drawn with it. CUPS is needed for sending to a
    // queue, while the PDF file printer delivers without it. An empty answer means that printing
    // is available.
    if (printing::Cairo(&why)) return {};
    return "the cairo library could not be loaded (" + why + ")";
}

}  // namespace win
