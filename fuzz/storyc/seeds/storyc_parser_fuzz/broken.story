== x
@choice
* [
@result ,
@next
@or
{clue:}{clue:99999999999}
