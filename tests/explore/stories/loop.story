# A loop with no exit: the stairs lead back to the hall, and the hall to the stairs.
@novel 3782 title=回廊 lead=1
@role 1 林默 lead spine=linmo
@line 0 start=c1

=== r1 第一卷
== c1 大厅
大厅里挂着一幅画。
林默：上楼，还是出门？ #hall
@choice single
* [up] 上楼
  goto stairs
* [out] 出门
  reply 林默：走吧。
@ending all title=出门

== stairs 楼梯 branch=stairs
楼梯一圈一圈往上。
@next landing

== landing 平台 branch=stairs
平台上又是楼梯。
@next stairs
