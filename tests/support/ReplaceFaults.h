#pragma once

// The ways the replacement of a shared file on the stand-in server goes
// wrong: the swap refused, the upload's size check or the swap request
// dropped before the server acted, and the swap's reply lost after the
// server made it. Whichever it was, the client's cached copy must not stand
// as the server's.
struct ReplaceFault {
    const char* name;
    const char* rule;
    // The server's copy ends up with the new content.
    bool serverReplaced;
};

inline constexpr ReplaceFault kReplaceFaults[] = {
    {"swap refused", "function=ReplaceFile&kind=error&arg=70%20Permission%20denied&count=1", false},
    {"upload unconfirmed", "function=GetFileSize&kind=drop", false},
    {"swap dropped", "function=ReplaceFile&kind=drop&count=1", false},
    {"swap's reply lost", "function=ReplaceFile&kind=drop&count=1&when=after", true},
};
