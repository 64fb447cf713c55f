# Resuming in the middle of a chapter: the scene of the nodes before the
# start node is carried onto it.
@novel 3782 title=续读之书 lead=1
@role 1 林默 lead
@role 2 苏晚
@line 0 start=c1

=== r1 第一卷 雪
== c1 雪夜
@bg white
@music bgm/snow.wav
@weather snow
第一句。 #one
@bg black
第二句。 #two
@bg follow
@music follow
@weather follow
第三句。 #three
苏晚：还要往下读吗？ #four
@choice single
* [yes] 读
  reply 好。
第五句。 #five
@ending all title=终 intro=完。
