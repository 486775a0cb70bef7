/*
 * Puts a Yes/No question to TaskUI() and returns its answer; the pattern form formats the question
 * first.
 */
#include "core/confirmation.h"

#include "core/format.h"
#include "core/task_ui.h"

namespace ql {

bool ConfirmDlg(const WideString& Message) { return TaskUI().Confirm(Message, false); }

bool ConfirmDlgFmt(WideStringView Pattern, std::initializer_list<TVarRec> Args) {
  return ConfirmDlg(Format(Pattern, Args));
}

}  // namespace ql
