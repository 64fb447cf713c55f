# The published update: the first chapter goes on into a new one.
@novel 3782 title=更新之书 lead=1
@version res=2 dat=2
@role 1 林默 lead
@role 2 苏晚
@line 0 start=c1

=== r1 第一卷 旧港
== c1 序
港口起了雾。 #first
苏晚：钟声停了。 #second
@next c2

== c2 新的一章
新的一章开始了。 #new
苏晚：我们去钟楼。 #tower
@ending all title=终 intro=完。
