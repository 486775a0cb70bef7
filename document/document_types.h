// Names the classes of the document model refer to across their headers, and the small types
// they share: node states, output items, document states, class handles and events.
#pragma once

#include <cstdint>
#include <functional>

#include "core/ql_object.h"
#include "core/translation_enums.h"

namespace ql {

// The document model.
class TItem;
class TElement;
class TProperty;
class TNode;
class TCustomNode;
class TFolder;
class TTarget;
class TTargetFactory;
class TDocument;
class TLink;
class TStringLink;
class TIntegerLink;
class TParameter;
class TRow;
class TRowList;
class TTranslation;
class TField;
class TFieldList;
class TDataTypes;
class TLanguage;
class TEncodingItem;
class TDocumentSummary;
class TUndoStack;
class TUndoEvent;
class TClassList;
class TDocumentClassList;

// Owned by the document; declared with the validations, options, desktop and editor.
class TValidator;
class TValidation;
class TExcludedValidationList;
class TDesktop;
class TDocumentBookmark;
class TNodeEditor;

// Core library classes the document model only points to.
class TFilter;
class TMyPrinter;
class TQlPopupMenu;
class TXliffFile;
class TQlPicture;
class TGraphic;
class TValueFont;
class TChangeFonts;
class TQlXmlFile;
class TQlXmlTag;
class TQlXmlAttributes;
class IDocumentView;

// A translation memory used by the document's translation runs.
class TTmTranslationMemory;

// A class of a family of stored classes: the registered description that creates instances.
using TFieldClass = const TQlClass*;
using TLinkClass = const TQlClass*;
using TNodeClass = const TQlClass*;
using TTargetClass = const TQlClass*;

enum TNodeState : uint8_t { nsExchange, nsExport, nsValidate };
using TNodeStates = TByteSet<TNodeState>;
const TEnumNames& NodeStateNames();

// What a build writes for a target: the localized copy, a resource file per language, the
// multilingual file. Stored as the integer of the set's bits (1, 2, 4).
enum TOutputItem : uint8_t { oiLocalizedFile, oiResourceFile, oiMultilingualFile };
using TOutputItems = TByteSet<TOutputItem>;

// TDocument.State.
inline constexpr uint8_t dsIdle = 0;
inline constexpr uint8_t dsProcessing = 1;  // scanning or building
inline constexpr uint8_t dsLoading = 2;
inline constexpr uint8_t dsSaving = 3;
inline constexpr uint8_t dsClosing = 4;

// The document's process mode while its state is dsProcessing.
inline constexpr uint8_t pmScan = 0;
inline constexpr uint8_t pmBuild = 1;

// Events are optional; callers test them before calling.
using TNotifyEvent = std::function<void(TQlObject* Sender)>;
using TTargetEvent = std::function<void(TTarget* Target)>;
using TIntegerValueEvent = std::function<void(TQlObject* Sender, int32_t& Value)>;

}  // namespace ql
