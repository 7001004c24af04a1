#include <memory>

#include "controls/win32/check_box_ctrl.h"
#include "controls/win32/edit_ctrl.h"
#include "controls/win32/graph_ctrl.h"
#include "controls/win32/slider_ctrl.h"
#include "platform/factory.h"

namespace controls {

void RegisterSkinnedControls() {
    static const bool registered = [] {
        using Factory = platform::CFactory<CSValueCtrl>;
        Factory::Register<CSSliderCtrl>("CSSliderCtrl");
        Factory::Register<CSEditCtrl>("CSEditCtrl");
        Factory::Register<CSGraphCtrl>("CSGraphCtrl");
        Factory::Register<CSCheckBoxCtrl>("CSCheckBoxCtrl");
        return true;
    }();
    static_cast<void>(registered);
}

}  // namespace controls
