#include "framework/parameters/generic_parameter.h"

std::unique_ptr<CGenericParameter> CGenericParameter::Clone() const {
    return std::unique_ptr<CGenericParameter>(new CGenericParameter(*this));
}

void CGenericParameter::WriteKey(std::ostream& stream) const { stream << '\t' << name_ << " : "; }
