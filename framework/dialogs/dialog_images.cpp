#include "framework/dialogs/dialog_images.h"

void CDialogImages::Attach(CHostImageSet& set, CGenericCommand* command) {
    sourceShare_.ShareFrom(*set.GetWorkingImage());
    lastGood_.ShareFrom(sourceShare_);
    if (!command) return;
    command->SetProcessedRect({});
    command->SetRequestedRect({});
    command->Source().ShareFrom(sourceShare_);
    command->Original().ShareFrom(*set.GetOriginalImage());
    command->Mask().ShareFrom(*set.GetMaskImage());
}

void CDialogImages::PrepareStart(CHostImageSet& set, CGenericCommand& command) const {
    command.Source().ShareFrom(sourceShare_);
    command.Original().ShareFrom(*set.GetOriginalImage());
}

void CDialogImages::TakeResult(CHostImageSet& set, CGenericCommand& command) {
    set.ReplaceWorkingImage(command.Result());
}
