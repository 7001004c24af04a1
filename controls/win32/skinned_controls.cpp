#include <memory>

#include "controls/win32/check_box.h"
#include "controls/win32/skin_edit.h"
#include "controls/win32/graph.h"
#include "controls/win32/slider.h"
#include "platform/factory.h"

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
