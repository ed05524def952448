#pragma once

// What a channel checker's editor asks of its processor: play a test tone on a
// channel, and whether a channel has carried sound lately.
class ChannelClickListener
{
public:
    virtual ~ChannelClickListener() = default;

    virtual void channelClicked (int channelIndex) = 0;
    virtual bool channelIsActive (int channelIndex) = 0;
};
