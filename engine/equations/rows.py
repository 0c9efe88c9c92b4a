"""The equation methods in the teacher's order: the dispatcher takes the first that applies
and answers. A new family is one module with its method objects and one line here."""
from .absolute import AbsoluteValue
from .exponential import Exponential
from .fallback import NotRational, VariableBaseAndExponent
from .logarithmic import ChangeOfBase, LogDefinition, Logarithmic, LogPower
from .mixed import MixedProduct
from .polynomial import Polynomial, ZeroProduct
from .power import PowerOfFirstDegreeBase, RationalExponent
from .radical import SquareRoot
from .rational import Rational
from .trigonometric import Trigonometric

ROWS = (
    MixedProduct(),
    PowerOfFirstDegreeBase(),
    RationalExponent(),
    LogPower(),
    VariableBaseAndExponent(),
    ChangeOfBase(),
    LogDefinition(),
    Trigonometric(),
    Logarithmic(),
    Exponential(),
    AbsoluteValue(),
    SquareRoot(),
    NotRational(),
    ZeroProduct(),
    Rational(),
    Polynomial(),
)
