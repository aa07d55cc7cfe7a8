// Registration of the core's own control classes (list box, menu).
#pragma once

namespace pm {

void RegisterCoreControls();

}  // namespace pm
