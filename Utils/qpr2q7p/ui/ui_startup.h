// The start-up of the user-interface units, run once the window's application exists: the looks
// (the base look, the Windows look with its shared instance, the Palm look) and the node editors
// of every target family join their registries, the fields get their colour and font dialogs,
// the help index is created for the program's help file and the keyboard layout in use is noted,
// to be restored after the editors switched it. The console never runs it, so a conversion on the
// console loads no drawing code.
#pragma once

namespace ql {

void StartUpUserInterface();
// The reverse: editor factories emptied, looks unregistered.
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
