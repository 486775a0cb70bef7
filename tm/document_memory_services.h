// Start-up's part of the document's memory commands, apart from the memory's own headers.
#pragma once

namespace ql {

// The project save stores translations through the options' memories.
void RegisterDocumentMemoryServices();

}  // namespace ql
