#include "decoders/decoder_state.h"

#include "decoders/application/nfs_parts.h"
#include "decoders/transport/tcp_conversations.h"
#include "framework/context.h"

void reset_decoder_state()
{
    reset_timestamp_memory();
    tcp_reset_conversations();
    nfs_reset_call_log();
}
