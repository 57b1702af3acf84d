/*
 * Returns the document's state to its starting values, first through the reset functions of other
 * files, then by assigning the globals directly. Handles are only set to 0 here, not disposed.
 */
#include "document/document_state.h"

#include "document/card_list.h"
#include "document/picture_conversion.h"
#include "document/stack_conversion.h"
#include "document/stack_resources.h"
#include "document/stack_save.h"
#include "document/undo.h"
#include "document/workspace_resource.h"

void ResetDocumentState() {
    ResetResourceStoreState();
    ResetStackFileState();
    ResetCardNavigationState();
    ResetStackLifecycleState();
    ResetStackConversionState();
    ResetWorkspaceState();

    gStackHeader = 0;
    gCardList = 0;
    gCardCount = 0;
    gCurCard = 0;
    gCurCardID = 0;
    gPrevCardID = 0;
    gStackConverted = 0;
    gConvertDepth = 0;
    gStackResFile = 0;
    // Starts at 1, unlike the other globals set here.
    gResErrorReport = 1;
    gUndo = 0;
    gSaving = 0;
    gConvertingStack = 0;
    gUndoCount = 0;
}
