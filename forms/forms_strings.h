// The user-visible texts of the form component model. Placeholders follow Format ("%s",
// "%0:s"...). Each area keeps its texts in its own section.
#pragma once

#include "document/document_strings.h"  // SImage

namespace ql::res {

// --- component model ---
// The model's own wording; the document's SAbstractError writes "error" in lower case.
inline constexpr char16_t SFormsAbstractError[] = u"Abstract Error";
// Being inline constexpr, each text in this header is one object shared by all files that include
// it, so the header can be included freely.
inline constexpr char16_t SComponentAlreadyRegistered[] = u"Component %s has allready been registered";
inline constexpr char16_t STypeNotEnumeration[] = u"Type %s is not an enumeration type";
inline constexpr char16_t STypeNotSet[] = u"Type %s is not an set type";
// Here and in the next text %s names the owner of the property, whereas in the two texts above it
// names the type itself.
inline constexpr char16_t STypeInfoUnassigned[] = u"TypeInfo property of %s is unassigned";
inline constexpr char16_t SSizeUnassigned[] = u"Size property of %s is unassigned";
// Has no placeholder, so it can be shown as it stands.
inline constexpr char16_t SNullField[] = u"Null field";
// A control below a named parent whose font chain gives no font; the control's name follows.
inline constexpr char16_t SFontsMustBeAssigned[] = u"Fonts must be assigned for ";
// %d takes an integer, the permitted limit and not the depth reached: with 50 it reads "Components
// are nested deeper than 50 levels".
inline constexpr char16_t SComponentsTooDeep[] = u"Components are nested deeper than %d levels";
// A stored component the loading passes over; %1:s is " near line N" or nothing.
inline constexpr char16_t SComponentWithoutName[] =
    u"A component%1:s of \"%0:s\" has no \"name\": it is left out with its rows";
inline constexpr char16_t SComponentWithoutClass[] =
    u"Component \"%2:s\"%1:s of \"%0:s\" has no \"class\" to say its kind: it is left out with its rows";
// The counterpart of SComponentsTooDeep for the nodes of a tree; again the number is the limit.
inline constexpr char16_t STreeNodesTooDeep[] = u"Tree nodes are nested deeper than %d levels";
inline constexpr char16_t SImageListNotResolved[] = u"Couldn't resolve imagelist '%s' for menu.";
// Component first, form second: "TFoo" and "MainForm" give "Unknown component TFoo in form
// MainForm".
inline constexpr char16_t SUnknownComponent[] = u"Unknown component %0:s in form %1:s";
// Quotes the wording of a menu command and of a validation. Those captions are separate constants,
// such as the SMenuMapComponent and SValUnknownComponentName used by TUnknownComponentValidation,
// so rewording them means adapting this text by hand.
inline constexpr char16_t SHowToMapComponent[] =
    u"To map a component:\r\n- Right click it and choose Mapping... or\r\n- Choose Project | Validate and include "
    u"Unknown component. Right click a validation item and choose Mapping...";
// Names no component, because several may be meant; it sends the reader to the log for them.
inline constexpr char16_t SUnknownComponentsFound[] =
    u"Unknown components have been found.\r\nRead the log to get more information.";

// Display names and descriptions of the component classes.
inline constexpr char16_t SHiddenComponent[] = u"Hidden component";
inline constexpr char16_t SHiddenComponentDescription[] = u"This is a invisible component.";
inline constexpr char16_t SVisibleComponent[] = u"Visible component";
inline constexpr char16_t SVisibleComponentDescription[] = u"This is a visible component.";
inline constexpr char16_t SAction[] = u"Action";
inline constexpr char16_t SActionList[] = u"Action list";
inline constexpr char16_t SField[] = u"Field";
inline constexpr char16_t SBorderControl[] = u"Border control";
inline constexpr char16_t SBasicControl[] = u"Basic control";
// Adjacent literals are joined without a separator, so the space at the end of the first one is
// what keeps "you" and "can" apart.
inline constexpr char16_t SBasicControlDescription[] =
    u"This is a basic control. Use it if you are unsure what component to map. It draws only white box but you "
    u"can move and resize the control even it is not rendered as in your application.";
inline constexpr char16_t SDefaultControl[] = u"Default control";
inline constexpr char16_t SForm[] = u"Form";
inline constexpr char16_t SMenuItem[] = u"Menu item";
inline constexpr char16_t SMainMenu[] = u"Main menu";
inline constexpr char16_t SPopupMenu[] = u"Popup menu";
inline constexpr char16_t SActionMainMenuBar[] = u"Action main menu bar";
inline constexpr char16_t SActionToolBar[] = u"Action tool bar";
inline constexpr char16_t SLabel[] = u"Label";
inline constexpr char16_t SStaticText[] = u"Static text";
inline constexpr char16_t SLinkLabel[] = u"Link label";
inline constexpr char16_t SEdit[] = u"Edit";
inline constexpr char16_t SMemo[] = u"Memo";
inline constexpr char16_t SRichEdit[] = u"Rich edit";
inline constexpr char16_t SButtonEdit[] = u"Button edit";
inline constexpr char16_t SLabeledEdit[] = u"Labeled edit";
inline constexpr char16_t SSpinEdit[] = u"Spin edit";
inline constexpr char16_t SUpDownEdit[] = u"Up down edit";
inline constexpr char16_t SIPAddress[] = u"IP address";
inline constexpr char16_t SPanel[] = u"Panel";
inline constexpr char16_t SPanelDescription[] =
    u"This is a basic container control. Use this if you have a 3rd party container control to map.";
inline constexpr char16_t SGrid[] = u"Grid";
inline constexpr char16_t SShape[] = u"Shape";
inline constexpr char16_t SLine[] = u"Line";
inline constexpr char16_t SBevel[] = u"Bevel";
inline constexpr char16_t SScrollBox[] = u"Scrollbox";
inline constexpr char16_t SCheckListBox[] = u"Check listbox";
inline constexpr char16_t SSplitter[] = u"Splitter";
inline constexpr char16_t SControlBar[] = u"Control bar";
inline constexpr char16_t SValueListEditor[] = u"Value list editor";
inline constexpr char16_t SColorBox[] = u"Colorbox";
inline constexpr char16_t SChart[] = u"Chart";
inline constexpr char16_t SChartComponent[] = u"Chart component";
inline constexpr char16_t SButton[] = u"Button";
inline constexpr char16_t SFlatButton[] = u"Flat button";
inline constexpr char16_t SPictureButton[] = u"Picture button";
inline constexpr char16_t SSpeedButton[] = u"Speed button";
inline constexpr char16_t SGroupBox[] = u"Group box";
inline constexpr char16_t SShade[] = u"Shade";
inline constexpr char16_t SRadioGroup[] = u"Radio group";
inline constexpr char16_t STabControl[] = u"Tab control";
inline constexpr char16_t SPageControl[] = u"Page control";
inline constexpr char16_t STabSheet[] = u"Tab sheet";
inline constexpr char16_t SNotebook[] = u"Notebook";
inline constexpr char16_t SNotebookPage[] = u"Notebook page";
inline constexpr char16_t SUpDown[] = u"Up down";
inline constexpr char16_t SAnimate[] = u"Animate";
inline constexpr char16_t SDateTimePicker[] = u"Date time picker";
inline constexpr char16_t SMonthCalendar[] = u"Month calendar";
inline constexpr char16_t SCoolBar[] = u"Cool bar";
inline constexpr char16_t SPageScroller[] = u"Page scroller";
inline constexpr char16_t STimer[] = u"Timer";
inline constexpr char16_t SPaintBox[] = u"Paint box";
inline constexpr char16_t SMediaPlayer[] = u"Media player";
inline constexpr char16_t SOleContainer[] = u"Ole container";
inline constexpr char16_t STrackBar[] = u"Track bar";
inline constexpr char16_t SOutline[] = u"Outline";
inline constexpr char16_t SFileListBox[] = u"File list box";
inline constexpr char16_t SDirectoryListBox[] = u"Directory list box";
inline constexpr char16_t SDriveComboBox[] = u"Drive combo box";
inline constexpr char16_t SFilterComboBox[] = u"Filter combo box";
inline constexpr char16_t SProgressBar[] = u"Progress bar";
inline constexpr char16_t SFramePicture[] = u"Frame picture";
inline constexpr char16_t SRectanglePicture[] = u"Rectangle picture";
inline constexpr char16_t SIconPicture[] = u"Icon picture";
inline constexpr char16_t SBitmapPicture[] = u"Bitmap picture";
inline constexpr char16_t SMetafilePicture[] = u"Metafile picture";
inline constexpr char16_t SListView[] = u"List view";
inline constexpr char16_t STreeView[] = u"TreeView";
inline constexpr char16_t SToolButton[] = u"Tool button";
inline constexpr char16_t SToolBar[] = u"Tool bar";
inline constexpr char16_t SStatusBar[] = u"Status bar";
inline constexpr char16_t SHeader[] = u"Header";
inline constexpr char16_t SHeaderControl[] = u"Header control";
inline constexpr char16_t SCheckBox[] = u"Check box";
inline constexpr char16_t SRadioButton[] = u"Radio button";
inline constexpr char16_t SListBox[] = u"List box";
inline constexpr char16_t SComboBox[] = u"Combo box";
inline constexpr char16_t SScrollBar[] = u"Scroll bar";
inline constexpr char16_t SHorizontalScrollBar[] = u"Horizontal scroll bar";
inline constexpr char16_t SVerticalScrollBar[] = u"Vertical scroll bar";
// The names of the report parts below all start with "Report", which tells them from the ordinary
// controls: SLabel is "Label" and SQRLabel is "Report Label".
inline constexpr char16_t SQuickRep[] = u"Report";
inline constexpr char16_t SQRBand[] = u"Report Band";
inline constexpr char16_t SQRLabel[] = u"Report Label";
inline constexpr char16_t SQRMemo[] = u"Report Memo";
inline constexpr char16_t SQRRichText[] = u"Report Rich text";
inline constexpr char16_t SQRShape[] = u"Report Shape";
inline constexpr char16_t SQRLine[] = u"Report Line";
inline constexpr char16_t SQRVerticalDivider[] = u"Report Vertical divider";
inline constexpr char16_t SQRImage[] = u"Report Image";
inline constexpr char16_t SQRPreview[] = u"Report Preview";
inline constexpr char16_t SImageList[] = u"Image list";
// An error text among the display names; %s takes the detail that follows the colon.
inline constexpr char16_t SInvalidImageList[] = u"Image list data is not valid: %s";
inline constexpr char16_t SDataGrid[] = u"Data grid";
inline constexpr char16_t SDataNavigator[] = u"Data navigator";
inline constexpr char16_t SColorListBox[] = u"Color list box";
inline constexpr char16_t SColorComboBox[] = u"Color combo box";
inline constexpr char16_t SFontComboBox[] = u"Font combo box";
inline constexpr char16_t SComboEdit[] = u"Combo edit";
inline constexpr char16_t SWebBrowser[] = u"Web browser";
inline constexpr char16_t SGauge[] = u"Gauge";
inline constexpr char16_t SColorGrid[] = u"ColorGrid";
inline constexpr char16_t SCalendar[] = u"Calendar";
inline constexpr char16_t STabSet[] = u"Tab set";

// Captions of the picture-button kinds.
// The title a chart shows in the layout editor.
inline constexpr char16_t SChartTitle[] = u"TChart";
inline constexpr char16_t SKindOK[] = u"OK";
inline constexpr char16_t SKindCancel[] = u"Cancel";
inline constexpr char16_t SKindHelp[] = u"&Help";
inline constexpr char16_t SKindYes[] = u"&Yes";
inline constexpr char16_t SKindNo[] = u"&No";
inline constexpr char16_t SKindClose[] = u"&Close";
inline constexpr char16_t SKindAbort[] = u"Abort";
inline constexpr char16_t SKindRetry[] = u"&Retry";
inline constexpr char16_t SKindIgnore[] = u"&Ignore";
inline constexpr char16_t SKindAll[] = u"&All";

// Palm and AppForge pictures.
inline constexpr char16_t SRgxOnly2Bit[] = u"TRgxImage supports only 2-bit RGX images";
inline constexpr char16_t SRgxTooLarge[] = u"RGX image too large";
inline constexpr char16_t SRgxDescription[] = u"AppForge Image";

// Looks.
inline constexpr char16_t SLookAlreadyRegistered[] = u"Look %s has allready been registered";
inline constexpr char16_t SFormsWindowsLook[] = u"Windows";

// Layout editor.
inline constexpr char16_t SInvalidTrackerHandle[] = u"Invalid tracker handle %d";
inline constexpr char16_t SGraphViewBringToFront[] = u"Bring to Front";
// %0:s is the subject of the sentence and %1:s the form: "Bring to Front" and "MainForm" give
// "Bring to Front changes the order shown only: the form MainForm takes its order from its source
// again".
inline constexpr char16_t SOrderNotKept[] =
    u"%0:s changes the order shown only: the form %1:s takes its order from its source again at the next scan or "
    u"build, and the built file keeps that order.";
inline constexpr char16_t SGraphViewSendToBack[] = u"Send to Back";
inline constexpr char16_t SGraphViewPosition[] = u"Position";
inline constexpr char16_t SGraphViewAlignToGrid[] = u"Align To Grid";
// The trailing dots follow the usual convention for commands that ask for more input first; "Align
// To Grid" has none, as it needs no further answer.
inline constexpr char16_t SGraphViewAlign[] = u"Align...";
inline constexpr char16_t SGraphViewSize[] = u"Size...";
inline constexpr char16_t SFormEditorOptions[] = u"Options...";
// Why a move or resize of the layout editor changed nothing (%0:s the control, %1:s the part).
inline constexpr char16_t SBoundsControl[] = u"%0:s %1:s";
// The part names are in lower case because they are inserted in the middle of the sentences below.
inline constexpr char16_t SBoundsPosition[] = u"position";
inline constexpr char16_t SBoundsWidth[] = u"width";
inline constexpr char16_t SBoundsHeight[] = u"height";
// Concerns the whole form, so it names neither a control nor a part.
inline constexpr char16_t SBoundsReadOnly[] =
    u"The form editor shows this form read-only: its controls are not moved or sized here.";
inline constexpr char16_t SBoundsNonVisual[] =
    u"%0:s is a component without a window: the form editor shows it where its form file puts it.";
// Takes three arguments, with the alignment in the middle: "Panel1", "alTop" and "width" give
// "Panel1 is aligned to its parent (alTop): the parent sets its width."
inline constexpr char16_t SBoundsAligned[] = u"%0:s is aligned to its parent (%1:s): the parent sets its %2:s.";
// The part is argument 1 here but argument 2 in the text above, so the two cannot share one
// argument list.
inline constexpr char16_t SBoundsPlaced[] = u"%0:s is placed by its parent: the parent sets its %1:s.";
// With "Button1" and "height" it reads "Button1 takes its height from the form it inherits from:
// change it there."
inline constexpr char16_t SBoundsInherited[] =
    u"%0:s takes its %1:s from the form it inherits from: change it there.";
inline constexpr char16_t SBoundsAutoSize[] = u"%0:s sizes itself to its text (AutoSize): its %1:s follows the text.";
// Speaks of the width outright, so the control is its only argument. The quoted option name is
// literal text and has to follow any renaming of the option.
inline constexpr char16_t SBoundsFitsText[] =
    u"The width of %0:s follows its translated text while the form editor fits controls to their texts "
    u"(option \"autobounds\").";
// The part appears once although the sentence refers to it again as "a new one", so two arguments
// are enough.
inline constexpr char16_t SBoundsNoRow[] =
    u"%0:s was stored without its %1:s: the project has no row to keep a new one (a scan of its target reads it).";
// Needs the control only. The refusal concerns shrinking below the native size, not making the
// control larger.
inline constexpr char16_t SBoundsNoSmaller[] =
    u"%0:s cannot be made smaller than its native size while the form editor's option \"canreduce\" is off.";
// Zero itself is allowed by this wording; -1 is the first value it refuses.
inline constexpr char16_t SBoundsBelowZero[] = u"A width or height cannot be below 0.";
// The numbers follow the argument list and not the sentence: control first, part second, although
// the part is read first. "Button1" and "height" give "The form editor cannot change the height of
// Button1."
inline constexpr char16_t SBoundsKept[] = u"The form editor cannot change the %1:s of %0:s.";

// Component commands.
inline constexpr char16_t SRevertBounds[] = u"Bounds";
inline constexpr char16_t SRevertText[] = u"Text";
inline constexpr char16_t SRevertColor[] = u"Color";
inline constexpr char16_t SRevertAll[] = u"All";
// The question mentions the children because the answer covers the control's whole subtree and not
// the control alone.
inline constexpr char16_t SConfirmRevertControl[] = u"Revert control %s and all children of it?";
inline constexpr char16_t SRevertEvent[] = u"Revert %s";
inline constexpr char16_t SNextPage[] = u"Next Page";
inline constexpr char16_t SPreviousPage[] = u"Previous Page";

// Component mapping dialog.
inline constexpr char16_t SMappingTitle[] = u"Component Mapping";
inline constexpr char16_t SMappingClassName[] = u"Class name:";
// The ampersands give this label C and the next one E as access keys. They have to stay different
// within the dialog; the class name label above has no key.
inline constexpr char16_t SMappingClass[] = u"&Component:";
inline constexpr char16_t SMappingExcluded[] = u"&Excluded from localization";

// .NET forms.
inline constexpr char16_t SUnknownImageFormat[] = u"Unknown image format in %0:s.%1:s";
inline constexpr char16_t SNetListViewItemsFailed[] = u"Could not scan the System.Windows.Forms.ListView items: %s";
// Unlike the text above it has no placeholder and ends in a space, so any detail has to be
// appended to it and not passed through Format.
inline constexpr char16_t SNetTreeViewNodesFailed[] = u"Could not scan the System.Windows.Forms.TreeView nodes ";

}  // namespace ql::res
