// The start-up of the user-interface units, run once the window's application exists, in this
// order: the text renderers as the engine's font catalogue and dialog-font measure, with the
// screen's resolution read again, and the text height that forms scaled by text height measure;
// the looks (the base look, the Windows look with its shared instance, the Palm look); the
// painting of every component class of the form model, then the Palm forms' own; the node editors
// of every target family (Windows accelerators and forms with the Delphi form commands' dialogs,
// .NET, Java and data forms, XML, source and device forms and nodes, Visual Basic sources); the
// component mapping dialog behind "Map component..."; the colour and font dialogs of the fields;
// the help index for the program's help file; and the keyboard layout in use, noted to be
// restored after the editors switched it. The console never runs it, so a conversion on the
// console loads no drawing code.
#pragma once

namespace ql {

void StartUpUserInterface();
// The reverse: the help index dropped, the dialogs, the Delphi form commands' dialogs, the editor
// factories, the painting and the looks taken out again, and the headless font catalogue back.
void ShutDownUserInterface();

// StartUpUserInterface for the life of a scope.
class TUserInterfaceScope {
 public:
  TUserInterfaceScope() { StartUpUserInterface(); }
  ~TUserInterfaceScope() { ShutDownUserInterface(); }
  TUserInterfaceScope(const TUserInterfaceScope&) = delete;
  TUserInterfaceScope& operator=(const TUserInterfaceScope&) = delete;
};

}  // namespace ql
