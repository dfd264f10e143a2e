#pragma once
// The canned information-service answer for the YouTube video the site tests hand over to
// (see sitecases.h).

#include "tests/fetchcore/parser/cannedparser.h"
#include "tests/fetchcore/parser/sites/sitecases.h"

namespace testing_parser {

inline CannedReply HandoverReply()
{
    return CannedReply{Fixture(kHandoverInfoFile)};
}

}  // namespace testing_parser
