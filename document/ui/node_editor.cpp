#include "document/ui/node_editor.h"
