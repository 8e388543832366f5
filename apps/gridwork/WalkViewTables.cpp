/*
 * Gathers the walk view's set-up and clean-up functions, paired for render tables, clip scratch
 * and observer lists, into one table and hands it on. None is called here; only the table and the
 * observer hook are set.
 */
#include "apps/gridwork/WalkViewTables.h"

#include "framework/Framework.h"
#include "walkview/Observer.h"
#include "walkview/PathObserver.h"
#include "walkview/PolygonClip.h"
#include "walkview/RenderTables.h"

void InstallWalkViewTables()
{
    WalkViewTables tables;
    tables.initRenderTables = InitRenderTables;
    tables.freeRenderTables = FreeRenderTables;
    tables.createClipScratch = CreateClipScratch;
    tables.freeClipScratch = FreeClipScratch;
    tables.initObserverLists = InitObserverLists;
    tables.freeObserverLists = FreeObserverLists;
    SetWalkViewTables(tables);
    // Every document made from now on has the walk view's observer.
    NewObserverHook = NewPathObserver;
}
