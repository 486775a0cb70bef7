// User-visible texts of the Windows binary and resource-script targets. Placeholders follow Format.
#pragma once

namespace ql::res {

// --- resource kinds ---
inline constexpr char16_t SResCustom[] = u"Custom";
// The texts from SResCustom to SResUnknown follow the order of TWinResourceKind, one for each of
// its 23 enumerators; SResForm after them has no enumerator of its own.
inline constexpr char16_t SResAccelerator[] = u"Accelerator";
inline constexpr char16_t SResAniCursor[] = u"Animated cursor";
inline constexpr char16_t SResAniIcon[] = u"Animated icon";
inline constexpr char16_t SResBitmap[] = u"Bitmap";
inline constexpr char16_t SResCursor[] = u"Cursor";
inline constexpr char16_t SResDialog[] = u"Dialog";
inline constexpr char16_t SResDlgInclude[] = u"Dialog include";
inline constexpr char16_t SResFont[] = u"Font";
inline constexpr char16_t SResFontDir[] = u"Font directory";
inline constexpr char16_t SResGroupCursor[] = u"Group cursor";
inline constexpr char16_t SResGroupIcon[] = u"Group icon";
inline constexpr char16_t SResHtml[] = u"HTML";
inline constexpr char16_t SResIcon[] = u"Icon";
inline constexpr char16_t SResManifest[] = u"Manifest";
inline constexpr char16_t SResMenu[] = u"Menu";
inline constexpr char16_t SResMessageTable[] = u"Message table";
inline constexpr char16_t SResPlugPlay[] = u"Plug and Play";
inline constexpr char16_t SResRcData[] = u"Data";
inline constexpr char16_t SResString[] = u"String";
inline constexpr char16_t SResVersion[] = u"Version";
inline constexpr char16_t SResVxd[] = u"VXD";
inline constexpr char16_t SResUnknown[] = u"Unknown";
inline constexpr char16_t SResForm[] = u"Form";
// The quotes belong to the text, so the argument is passed without them: DATA1 gives "DATA1"
// resource (Custom).
inline constexpr char16_t SResCustomDescription[] = u"\"%0:s\" resource (Custom)";
inline constexpr char16_t SResUnknownDescription[] = u"%0:s resource (Unknown)";
// Numbered arguments let a translation change their order: A and B give A resource (B).
inline constexpr char16_t SResDescription[] = u"%0:s resource (%1:s)";

// --- folder captions ---
inline constexpr char16_t SAccelerators[] = u"Accelerators";
// Only some kinds have a plural caption; fonts and HTML, for instance, have none here.
inline constexpr char16_t SBitmaps[] = u"Bitmaps";
inline constexpr char16_t SCursors[] = u"Cursors";
inline constexpr char16_t SDialogs[] = u"Dialogs";
inline constexpr char16_t SIcons[] = u"Icons";
inline constexpr char16_t SMenus[] = u"Menus";
inline constexpr char16_t SMessages[] = u"Messages";
inline constexpr char16_t SStrings[] = u"Strings";
inline constexpr char16_t SVersions[] = u"Versions";
inline constexpr char16_t SManifests[] = u"Manifests";

// --- file types ---
inline constexpr char16_t SWindowsExecutableFiles[] = u"Windows executable files";
// The texts for executables, libraries, components and packages go with exe, dll, ocx and bpl in
// TWindowsBinaryTarget::GetFileData.
inline constexpr char16_t SWindowsLibraryFiles[] = u"Windows dynamic library files";
inline constexpr char16_t SWindowsComponentFiles[] = u"Windows component files";
inline constexpr char16_t SBorlandPackageFiles[] = u"Borland package files";
inline constexpr char16_t SWindowsResourceFiles[] = u"Windows resource files";

// --- binaries ---
inline constexpr char16_t SNotValidPeFile[] = u"\"%s\" is not a valid PE file.";
// Takes no argument, unlike the text above, which ListResourceTypes fills with the file name.
inline constexpr char16_t SNotValidPe[] = u"This is not a valid PE file";
inline constexpr char16_t SCannotOpenFile[] = u"Cannot open file \"%s\".";
// One argument fills both places, which is why each carries the index 0: a plain %s in the second
// place would ask for another argument.
inline constexpr char16_t SCannotEnumerateType[] = u"Cannot enumerate \"%0:s\".\r\nUncheck \"%0:s\" from target properties.";
inline constexpr char16_t SCannotEnumerateResources[] =
    u"Cannot enumerate resources.\r\nThe file \"%s\" may be corrupted.\r\n\r\nRead the log to get more information.";
inline constexpr char16_t SResourceUpdateError[] = u"Error";
// Scanning resource scripts comes with a later version; projects holding them load, save and
// convert meanwhile.
inline constexpr char16_t SScanNotAvailable[] = u"Scanning \"%s\" is not available in this version.";
inline constexpr char16_t SScanningResource[] = u"%s %s...";
inline constexpr char16_t SUpdatingFile[] = u"Update %s...";
// Source first, then destination. Both are plain %s, so swapped arguments would still format and
// the message would be wrong without any error.
inline constexpr char16_t SEmbedCopying[] = u"[Embed] Copying \"%s\" to \"%s\"";
inline constexpr char16_t SEmbedEmbedding[] = u"[Embed] Embedding \"%s\" as locale '%s' to resources.";
// The message number comes first, then the code page. Both are integers, so a swap goes unnoticed:
// 5 and 1252 must give "Message 5 holds characters that code page 1252 cannot represent."
inline constexpr char16_t SMessageNotInCodePage[] =
    u"Message %0:d holds characters that code page %1:d cannot represent.";
inline constexpr char16_t SEmbedFailed[] = u"[Embed] Embed failed.";
inline constexpr char16_t SDelphiVersionDetected[] = u"Delphi compiler version define VER%d detected.";
inline constexpr char16_t SDelphiVersionUnknown[] =
    u"QUILLORY 6.2 doesn't recognize this Delphi version. \r\nPlease upgrade to latest Quillory version to ensure maximum compatibility.";
// A narrow char array, while the other texts here are char16_t; it does not fit where a char16_t
// pointer is expected.
inline constexpr char SDelphiVersionFailed[] = "Detection of Delphi compiler version from DRC file failed in exception.";

// --- accelerator editor ---
inline constexpr char16_t SAsciiKey[] = u"ASCII";
inline constexpr char16_t SVirtKey[] = u"VIRTKEY";
// Each modifier text ends in its own plus sign and space, so they can be joined in front of a key
// name: Ctrl, Shift and S give "Ctrl + Shift + S".
inline constexpr char16_t SAltKey[] = u"Alt + ";
inline constexpr char16_t SCtrlKey[] = u"Ctrl + ";
inline constexpr char16_t SShiftKey[] = u"Shift + ";

// --- dialog and menu templates ---
inline constexpr char16_t SUnknownDialogControl[] =
    u"Unknown control (id: %0:d, classId: %1:d, class: \"%2:s\", textId: %3:d, text: \"%4:s\", style: %5:d)";
// The size is a signed %2:d, so a width of -5 has to arrive as a signed number to be shown as -5.
inline constexpr char16_t SNegativeDialogWidth[] =
    u"Dialog %0:s, control %1:s: the width %2:d written is below 0; Windows shows the control 0 pixels wide.";
inline constexpr char16_t SNegativeDialogHeight[] =
    u"Dialog %0:s, control %1:s: the height %2:d written is below 0; Windows shows the control 0 pixels high.";
// Adjacent literals join with nothing between them; the space that ends the first piece keeps
// "template" and "names" apart.
inline constexpr char16_t SMessageBoxFontWithFace[] =
    u"Dialog %0:s: the font size 0x7FFF asks for the message-box font, which takes no face, yet the template "
    u"names \"%1:s\": Windows refuses to make this dialog. It is shown in the system font and written as it is.";
// The first argument is a lower-case word such as the two below, since it stands inside the
// sentence: "The dialog template ends at byte 24, inside one of its fields."
inline constexpr char16_t STemplateEnds[] = u"The %0:s template ends at byte %1:d, inside one of its fields.";
inline constexpr char16_t SDialogTemplate[] = u"dialog";
inline constexpr char16_t SMenuTemplate[] = u"menu";

// --- resource scripts ---
inline constexpr char16_t SUnknownControl[] = u"Unknown control %s";
inline constexpr char16_t SUnknownStyle[] = u"Unknown style %s";
inline constexpr char16_t SRcBlockNotClosed[] = u"The block that begins at line %d is not closed.";
inline constexpr char16_t SRcStrayEnd[] = u"\"%s\" at line %d closes no block.";
inline constexpr char16_t SRcErrorAtLine[] = u"%s (line %d)";
inline constexpr char16_t SRcTextNotInCodePage[] =
    u"Line %0:d: the text holds characters that code page %1:d cannot represent.";
inline constexpr char16_t SRcOutputIsSource[] = u"The localized file \"%s\" would replace the script itself.";

inline constexpr char16_t SDuplicateResourceString[] = u"Duplicate resource string \"%0:s\" in unit \"%1:s\".";

}  // namespace ql::res
