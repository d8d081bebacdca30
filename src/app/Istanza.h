// Whether another instance of Velmarin is already running.
#pragma once

namespace velmarin {

class Istanza {
public:
    virtual ~Istanza() = default;
    // Claims the single-instance right for this process; false when another instance holds it.
    virtual bool acquisisci() = 0;
};

}  // namespace velmarin
