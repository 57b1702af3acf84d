// The services of the host callback table, by selector, and what the
// service files share. Every service reads and writes the block's p1-p5.
#pragma once

#include <cstdint>

#include "host/address_tokens.h"
#include "host/handles.h"
#include "modules/callback_block.h"

// X(selector, function)
#define SW_STACK_SERVICES(X) \
    X(1, GoFirstService) \
    X(2, GoLastService) X(3, GoPrevService) X(4, GoNextService) X(5, GoToCardService) X(6, FlushCardService) \
        X(7, StackNameService) X(10, MenuCommandService) X(11, LockStateService) X(12, HostVersionService) \
            X(13, StackFileService) X(14, CardCountService) X(15, NewHandleService) X(16, LockService) \
                X(17, UnlockService) X(18, StackRecordsService) X(19, FirstCardRecordService) \
                    X(20, CurrentCardService) X(21, NextCardRecordService) X(22, FirstObjectService) \
                        X(23, NextObjectService) X(39, DispatchService) X(42, OneEventService) X(57, CloseService) \
                            X(61, FileSlotsService) X(62, SwapCardsService) X(64, StackChangedService) \
                                X(70, CardChangedService) X(72, StateFlagsService) X(75, CardSizeService) \
                                    X(91, MarkedCardService) X(107, DisposeService) X(108, SystemBlockService) \
                                        X(110, ResizeService) X(111, SizeService) X(112, BlockFlagsService) \
                                            X(114, PurgedService) X(117, CardByIdService) X(118, CardByIndexService) \
                                                X(131, SetHomeService) X(146, ToolService) X(148, TransitionByName) \
                                                    X(149, ReservedService) X(150, PaletteService) \
                                                        X(152, RedrawModeService) X(159, SaveBackgroundService) \
                                                            X(163, MacStackService)

#define SW_OBJECT_SERVICES(X) \
    X(24, FindService) \
    X(25, InsertTextService) X(26, HideService) X(27, ShowService) X(28, MarkService) X(29, UnmarkService) \
        X(30, DeleteService) X(31, RectangleService) X(32, MoveService) X(33, IconService) X(34, SetIconService) \
            X(35, DescribeService) X(36, DisplayBoxService) X(37, CentreService) X(38, RedrawService) \
                X(43, PressService) X(44, ScrollFieldService) X(48, ScreenBitmapService) X(58, ReadFieldService) \
                    X(59, WriteFieldService) X(71, CurrentNamesService) X(73, NewBoxService) \
                        X(85, ReleaseKeptDCService) X(86, ScreenDCService) X(93, FindOnCardService) \
                            X(106, DisposeBoxService) X(109, SelectFieldStartService) X(115, RenderCardService) \
                                X(122, MaskOrRegionService) X(161, ReleaseDCService)

#define SW_MEDIA_SERVICES(X) \
    X(49, ScoreService) \
    X(54, PlaySoundFileService) X(55, PlaySoundResourceService) X(67, RunModuleService) X(68, AlertService) \
        X(81, SlotToRefService) X(82, RefToSlotService) X(89, MediaStateService) X(100, ReadTextFileService) \
            X(101, WriteTextFileService) X(160, MovieControlService) X(162, PictureFileService)

// Services that do nothing and answer nothing.
#define SW_EMPTY_SERVICES(X) \
    X(8) \
    X(9) X(40) X(41) X(45) X(46) X(47) X(50) X(51) X(52) X(53) X(56) X(60) X(63) X(65) X(66) X(69) X(74) X(76) X(77) \
        X(78) X(79) X(80) X(83) X(84) X(87) X(88) X(90) X(92) X(94) X(95) X(96) X(97) X(98) X(99) X(102) X(103) X(105) \
            X(113) X(116) X(119) X(123) X(124) X(125) X(126) X(127) X(128) X(151)

#define SW_DECLARE_SERVICE(selector, name) int32_t name();
SW_STACK_SERVICES(SW_DECLARE_SERVICE)
SW_OBJECT_SERVICES(SW_DECLARE_SERVICE)
SW_MEDIA_SERVICES(SW_DECLARE_SERVICE)
#undef SW_DECLARE_SERVICE

// What the services share.

// The redraw mode of service 38: 2 takes p4 and p5 as transition and speed.
extern int gRedrawMode;

// A counted string at a caller's token, copied (with its length byte) into
// out; false when the token does not hold all of it.
bool ReadCounted(uint32_t token, uint8_t out[256]);
// A rectangle (four 32-bit values) at a caller's token.
bool ReadRect(uint32_t token, int32_t rect[4]);
// A token for a host buffer that a service hands out; each use names its
// own slot, so a buffer's token stays the same while the buffer does.
enum HostBuffer {
    kBufStackName,
    kBufSlotRef,
    kBufSlotPath,
    kBufFileSlots,
    kBufStackChanged,
    kBufCardChanged,
    kBufRect,
    kBufButtonName,
    kBufFieldName,
    kBufGraphicName,
    kBufLinkWord,
    kBufUserName,
    kBufCount
};
AddressToken HostBufferToken(HostBuffer which, void* base, uint32_t size, uint32_t access);
// Whether a handle names an open card, and whether an offset starts an
// object record of it.
bool IsOpenCard(Handle card);
bool IsRecordOf(Handle card, uint32_t offset);
// The cards an object lookup's results name: the record's kind and id (0
// when the lookup found nothing).
struct FoundObject {
    Handle card = 0;      // holds the record
    Handle searched = 0;  // the card searched
    uint32_t offset = 0;
    uint16_t kind = 0, id = 0;
};
bool LookupObject(FoundObject* found);
// Undoes every lock 16 made of a handle and ends its ranges.
void ReleaseHandleLocks(Handle h);
// The forget-everything of the services' own state.
void ResetObjectServices();
void ResetMediaServices();
void ResetStackServices();
