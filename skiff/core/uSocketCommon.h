#pragma once

// The piece-transfer protocol of Skiff, one concern to a file; the rest of
// the program includes this one header for all of them:
//
//   uMessage.h       the header, the codes and the sizes of messages
//   uSocksOpening.h  the opening exchange: SOCKS5 bytes and "PorxyOK"
//   uFileInfo.h      the information text of 1003 and the names in it
//   TSocketData.h    the transfer record of one connection, progress shown
//   uPieceIO.h       the piece's file: written by the receiver, read by the sender
//   uReceiverStep.h  the receiver: framing and its answer to each message
//   uSenderStep.h    the sender: framing and its answer to each message
//   uPieces.h        pieces of a file, the received-files folder, merging
//
// Nothing here knows sockets or widgets; the receiving server and the sending
// windows move the bytes. docs/skiff-protocol.md describes the wire.

#include "TReceiveState.h"
#include "TSocketData.h"
#include "uFileInfo.h"
#include "uMessage.h"
#include "uPieceIO.h"
#include "uPieces.h"
#include "uReceiverStep.h"
#include "uSenderStep.h"
#include "uSocksOpening.h"
