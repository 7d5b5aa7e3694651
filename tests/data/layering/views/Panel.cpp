// Views may include their own folder and those below; not the window.
#include "views/Panel.h"
#include "app/Window.h"
#include "scissors/Cut.h"
