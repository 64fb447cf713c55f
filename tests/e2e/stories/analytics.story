# A short read for the analytics: a chapter read to its end, the next one
# left when the program quits.
@novel 3782 title=统计之书 lead=1
@role 1 林默 lead
@line 0 start=c1

=== r1 第一卷 雨夜
== c1 开端
雨下得很大。 #first
风也很大。 #second
最后一句。 #last
@next c2

== c2 第二天
天晴了。 #sunny
又是一天。 #again
@ending all title=终 intro=完。
