// The images of one dialog run and what shares what. The image set's working image is only ever
// replaced (by a run's whole result, taken over), never written in place, so that the source share
// the runs read, the last good copy and the original stay shares of the pixels read from the host,
// not copies of them. Dialog thread only; the command's images are touched only while no worker runs.
#pragma once

#include "framework/command/generic_command.h"
#include "framework/host/host_image_set.h"

class CDialogImages {
public:
    // At initialisation: the source share and the last good copy share the working image as read;
    // the command's source shares the source share, its original and mask the set's. The command
    // starts with nothing processed and nothing requested: a rectangle it kept from an earlier
    // dialog was processed on another image.
    void Attach(CHostImageSet& set, CGenericCommand* command);
    // Before every start: the command's source := the source share, its original := the set's.
    void PrepareStart(CHostImageSet& set, CGenericCommand& command) const;
    // A taken end of a successful run: the working image takes over the command's whole result,
    // which leaves the command without one; it writes no run into pixels that the working image
    // holds.
    static void TakeResult(CHostImageSet& set, CGenericCommand& command);
    // After a successful preview: the last good copy := the source share (shared).
    void KeepLastGood() { lastGood_.ShareFrom(sourceShare_); }
    // After a failed run: the source share := the last good copy (shared).
    void RestoreLastGood() { sourceShare_.ShareFrom(lastGood_); }

    CImageBuffer& SourceShare() { return sourceShare_; }
    CImageBuffer& LastGood() { return lastGood_; }

private:
    CImageBuffer sourceShare_;
    CImageBuffer lastGood_;
};
