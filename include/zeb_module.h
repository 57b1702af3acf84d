/*
 * zeb_module.h - the interface between the stack player and its action
 * modules (ZEB modules).
 *
 * A module is a shared library that exports
 *
 *     int32_t ZEBMain(ZEBBlock* block);
 *
 * The player calls it with one parameter block, the same block every time.
 * block->cmd holds the message (ZEB_RUN, ZEB_IDLE, ...); the header fields
 * say where the call comes from. While it runs, the module may ask the
 * player for services: it writes a selector into cmd and the arguments into
 * param1-param5, calls host->call(block), and reads the answers from
 * param1-param5. The result of ZEBMain is read only from an Extra (below).
 *
 * Two optional exports:
 *
 *     const ZEBModuleInfo zeb_module_info;   what the module says of itself
 *     void ZEBAttach(const ZEBHost* host);   called after each load
 *
 * Addresses. Every field of the block is 32 bits wide, also on a 64-bit
 * player, so an address in param1-param5 is a token: a number that names a
 * range of the player's memory. host->deref turns a token into a pointer
 * for the bytes wanted, with the access wanted, or answers NULL when the
 * range is gone, too short or read-only. A module hands its own memory to
 * the player (a counted name for a lookup, a rectangle) with host->lend;
 * the token lives until the message that lent it returns. Handles, device
 * contexts, bitmaps, regions, pens and windows are plain 32-bit ids.
 *
 * Extras. A module installed as NAME.xtr in the Extras folder beside the
 * player, and added in the Extra Manager, is a command of the player's
 * Extras menu whatever stack is open. It hears three messages, each on a
 * cleared block with the header filled (moduleID 0, no moduleData):
 *   ZEB_PARAM  its menu text is asked: param1 is the buffer's size (33),
 *              param2 a writable token for the buffer. Write the text,
 *              zero-terminated, and answer 0 to be listed; any other
 *              answer gives no menu item.
 *   ZEB_RUN    its item was chosen; window is the window it was chosen
 *              in. Answer 0 to stay loaded for the next run (its data
 *              live on); any other answer unloads it.
 *   ZEB_CLOSE  the open stack closes or the player quits; it is unloaded
 *              after this.
 * The player finds ZEBMain in the file's dynamic symbol table before it
 * ever loads the file: an Extra must export it.
 *
 * Strings are counted (a length byte, then at most 255 characters);
 * rectangles passed by address are four int32_t: left, top, right, bottom.
 * The block is packed and in the machine's own byte order.
 */
#ifndef ZEB_MODULE_H
#define ZEB_MODULE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#pragma pack(push, 1)
typedef struct ZEBBlock {
    uint16_t buttonID;      /*  0 the button whose module action runs (RUN from a button only) */
    uint16_t cardID;        /*  2 the current card's id */
    uint32_t card;          /*  4 the current card record's handle */
    uint32_t reserved8;     /*  8 0 */
    uint32_t module;        /* 12 this module's library id */
    uint32_t hostEntry;     /* 16 a token naming the host entry; call it through host->call */
    uint32_t window;        /* 20 the player window */
    uint32_t extra;         /* 24 0 */
    uint32_t moduleData;    /* 28 the module's own value, kept with the stack */
    uint8_t reserved32[12]; /* 32 0 */
    uint16_t version;       /* 44 ZEB_VERSION */
    int16_t cmd;            /* 46 the message to the module, or the selector of a service */
    uint16_t reserved48;    /* 48 0 */
    uint32_t param1;        /* 50 parameters and answers */
    uint32_t param2;        /* 54 */
    uint32_t param3;        /* 58 */
    uint32_t param4;        /* 62 */
    uint32_t param5;        /* 66 */
    uint16_t moduleID;      /* 70 the id the stack knows this module by */
    uint16_t reserved72;    /* 72 0 */
    uint32_t resultHandle;  /* 74 a handle a module run by another one gives back */
} ZEBBlock;
#pragma pack(pop)

#define ZEB_BLOCK_SIZE 78
#define ZEB_VERSION 5

/* Messages (block->cmd when ZEBMain is called). */
enum {
    ZEB_ABOUT = 1, /* loaded for this call only */
    ZEB_CLOSE = 2, /* the stack's resources close */
    ZEB_PARAM = 3, /* loaded for this call only; moduleData not passed (an
                      Extra: its menu text, see above) */
    ZEB_RUN = 4,   /* param1 a handle with the action's data, param2 its size
                      (an Extra: see above) */
    ZEB_IDLE = 5,  /* every timer tick */
    ZEB_LEAVECARD = 9,
    ZEB_ARRIVECARD = 10,
    ZEB_EVENT = 11, /* param1 window, param2 message, param3 wParam (16 bits),
                       param4 lParam; set param5 nonzero to take the message */
    ZEB_BUSY = 14   /* answer param1 = ZEB_STILL_BUSY while still busy */
};
#define ZEB_STILL_BUSY 0xFFFF00u

/* Access asked of host->deref and given by host->lend. */
#define ZEB_READ 1u
#define ZEB_WRITE 2u

typedef int32_t (*ZEBMainProc)(ZEBBlock* block);

/* What the module says of itself, read when a stack is given the module:
   fileName is stored in the stack (at most 255 characters), displayName is
   shown (at most 31), aboutText is cut at its first '/'. NULL: none. */
typedef struct ZEBModuleInfo {
    const char* fileName;
    const char* displayName;
    const char* aboutText;
    uint16_t aboutFlags;
    uint16_t moduleID;
} ZEBModuleInfo;

/* The player's side, valid while the module is loaded. */
typedef struct ZEBHost {
    uint32_t size;    /* sizeof(ZEBHost) as the player knows it */
    uint32_t version; /* ZEB_VERSION */
    /* Runs the service block->cmd on the block the player passed to ZEBMain
       (the argument names it and is not read); the answers are in it. The
       result means something only for service 108. */
    int32_t (*call)(ZEBBlock* block);
    /* A token for size bytes of the module's memory, with ZEB_READ and/or
       ZEB_WRITE; it lives until the current message returns. 0 outside a
       message, or when none is left. */
    uint32_t (*lend)(void* base, uint32_t size, uint32_t access);
    /* The address of length bytes at offset in a token's range, or NULL. */
    void* (*deref)(uint32_t token, uint32_t offset, uint32_t length, uint32_t access);

    /* Drawing on the device contexts and bitmaps the services hand out.
       Objects: pens, bitmaps, regions; colours 0x00BBGGRR. */
    int32_t (*deleteObject)(uint32_t object);
    uint32_t (*createPen)(int32_t style, int32_t width, uint32_t colour);
    uint32_t (*selectObject)(uint32_t dc, uint32_t object);
    int32_t (*moveTo)(uint32_t dc, int32_t x, int32_t y);
    int32_t (*lineTo)(uint32_t dc, int32_t x, int32_t y);
    int32_t (*rectangle)(uint32_t dc, int32_t left, int32_t top, int32_t right, int32_t bottom);
    int32_t (*bitBlt)(uint32_t dc, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t sourceDC,
                      int32_t sourceX, int32_t sourceY, uint32_t rop);
    int32_t (*textOut)(uint32_t dc, int32_t x, int32_t y, const char* text, int32_t length);
} ZEBHost;

typedef void (*ZEBAttachProc)(const ZEBHost* host);

#if defined(__cplusplus)
#define ZEB_STATIC_ASSERT(e, m) static_assert(e, m)
#else
#define ZEB_STATIC_ASSERT(e, m) _Static_assert(e, m)
#endif
ZEB_STATIC_ASSERT(sizeof(ZEBBlock) == ZEB_BLOCK_SIZE, "block size");
ZEB_STATIC_ASSERT(offsetof(ZEBBlock, buttonID) == 0, "buttonID");
ZEB_STATIC_ASSERT(offsetof(ZEBBlock, cardID) == 2, "cardID");
ZEB_STATIC_ASSERT(offsetof(ZEBBlock, card) == 4, "card");
ZEB_STATIC_ASSERT(offsetof(ZEBBlock, reserved8) == 8, "reserved8");
ZEB_STATIC_ASSERT(offsetof(ZEBBlock, module) == 12, "module");
ZEB_STATIC_ASSERT(offsetof(ZEBBlock, hostEntry) == 16, "hostEntry");
ZEB_STATIC_ASSERT(offsetof(ZEBBlock, window) == 20, "window");
ZEB_STATIC_ASSERT(offsetof(ZEBBlock, extra) == 24, "extra");
ZEB_STATIC_ASSERT(offsetof(ZEBBlock, moduleData) == 28, "moduleData");
ZEB_STATIC_ASSERT(offsetof(ZEBBlock, reserved32) == 32, "reserved32");
ZEB_STATIC_ASSERT(offsetof(ZEBBlock, version) == 44, "version");
ZEB_STATIC_ASSERT(offsetof(ZEBBlock, cmd) == 46, "cmd");
ZEB_STATIC_ASSERT(offsetof(ZEBBlock, reserved48) == 48, "reserved48");
ZEB_STATIC_ASSERT(offsetof(ZEBBlock, param1) == 50, "param1");
ZEB_STATIC_ASSERT(offsetof(ZEBBlock, param2) == 54, "param2");
ZEB_STATIC_ASSERT(offsetof(ZEBBlock, param3) == 58, "param3");
ZEB_STATIC_ASSERT(offsetof(ZEBBlock, param4) == 62, "param4");
ZEB_STATIC_ASSERT(offsetof(ZEBBlock, param5) == 66, "param5");
ZEB_STATIC_ASSERT(offsetof(ZEBBlock, moduleID) == 70, "moduleID");
ZEB_STATIC_ASSERT(offsetof(ZEBBlock, reserved72) == 72, "reserved72");
ZEB_STATIC_ASSERT(offsetof(ZEBBlock, resultHandle) == 74, "resultHandle");
#undef ZEB_STATIC_ASSERT

#ifdef __cplusplus
}
#endif

#endif /* ZEB_MODULE_H */
