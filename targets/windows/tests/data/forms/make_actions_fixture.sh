#!/bin/sh
# Makes actionsapp.exe, the Delphi-like program of the caption tests: one RCDATA form whose
# buttons, check boxes, radio button, panels, group box and edit take their caption from an action
# of an action list, some with a caption or text of their own as well (make_form_app.sh).
exec sh "$(dirname "$0")/make_form_app.sh" actions TACTIONSFORM actionsapp
