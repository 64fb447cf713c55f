# The build readers installed: one chapter, and the story pauses at its end.
@novel 3782 title=更新之书 lead=1
@version res=1 dat=1
@role 1 林默 lead
@role 2 苏晚
@line 0 start=c1

=== r1 第一卷 旧港
== c1 序
港口起了雾。 #first
苏晚：钟声停了。 #second
@ending pause title=待续 intro=下一章即将推出。
