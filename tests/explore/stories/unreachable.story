# An ending nobody reaches: the way on above it always holds.
@novel 3782 title=半途 lead=1
@role 1 林默 lead spine=linmo
@line 0 start=c1

=== r1 第一卷
== c1 开始
林默：走吧。
@next c2

== c2 结尾
天亮了。
@ending all title=天亮
@ending all title=永夜
