// The document's mutable state put back as it is when the process starts,
// for a fresh player in the same process.
#pragma once

// No stack, no cards, no resource file open; the handles the document held
// are left to the handle table's reset.
void ResetDocumentState();

// One per file whose state only that file can reach; ResetDocumentState
// calls each of them.
void ResetResourceStoreState();
void ResetStackFileState();
void ResetCardNavigationState();
void ResetStackLifecycleState();
void ResetStackConversionState();
