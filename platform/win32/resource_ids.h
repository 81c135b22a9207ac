// The numbers of the resources every Windows program carries (dist/windows/program.rc.in): the icon, for
// the window class and Explorer alike. Read by the resource compiler too, so plain defines only.
#pragma once

#define TARSK_ICON_RESOURCE 1
