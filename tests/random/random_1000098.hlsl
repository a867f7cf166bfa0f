// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [branch] if ((firstbithigh(c)) < (id - c)) {
      [branch] if (int((d & 175112484u)) < int(d)) {
        b += (uint(max(int(id), int(id))) + (id - 65535u));
        { uint t = a; a = b; b = t; }
        v = (uniforms[i0 & 3].w + (i0 >> (2821330980u & 31)));
        array[uniforms[b & 3].w & 3] = u;
      }
      [forcecase] switch ((firstbitlow(b)) & 7) {
      case 4: {
        a += (d << ((uniforms[0].z & b) & 31));
        u = (uniforms[v & 3].w | 1031779998u);
        break;
      }
      case 7: {
        [branch] if ((id & 7) < 5) { d = a; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        { uint t = d; d = b; b = t; }
        break;
      }
      case 5: {
        b += ((a << (3543230764u & 31)) % ((c & i0) | 2));
        break;
      }
      case 6: {
        d += id;
        break;
      }
      }
    } else {
      u += (uint(max(int(v), int(2004018753u))) >> (1547304476u & 31));
      d = uniforms[(b ^ 260462257u) & 3].w;
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        u ^= (-uniforms[i1 & 3].w);
        a = ((b & 16u) / (array[b & 3] | 1));
      } }
      d ^= ((((b ^ id) & 1) == 0 ? d : d) << (3115149618u & 31));
    }
    c ^= ((a >> (2147483648u & 31)) & (c + b));
    b = id;
    { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
      [branch] if ((i1 * 7u) >= (v / (i0 | 1))) { u += (reversebits(min(i0, v))); break; }
      [branch] if (int(uint(min(int(i0), int(i0)))) < int(uniforms[i1 & 3].w)) {
        [branch] if (int((v >> (i1 & 31))) < int((v + i1))) { continue; }
      } else {
        b ^= id;
        array[(c >> (a & 31)) & 3] = a;
      }
      { [loop] for (uint i2 = 0; i2 < (uniforms[1].x & 3) + 1; ++i2) {
        [branch] if (((firstbithigh(a)) & 3) != (min(a, d) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        d = (uint(int(d) >> (v & 31)) / ((id >> (2u & 31)) | 1));
      } }
    } }
  } }
  [forcecase] switch ((u >> (524839446u & 31)) & 7) {
  case 7: {
    [branch] if (int((countbits(u))) < int(uniforms[uniforms[2].z & 3].w)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [branch] if ((~id) < array[a & 3]) {
      [branch] if (int((c << (2119973480u & 31))) < int((b < a ? d : b))) {
        d = ((v % (1415989064u | 2)) >> ((c >> (4294967280u & 31)) & 31));
        array[(b ^ u) & 3] = min((id < d ? c : c), (uint(abs(int(c)))));
        c = min(a, uint(int(b) >> (2466702291u & 31)));
      } else {
        a += uint(min(int((id >> (641u & 31))), int(3918270777u)));
        b += uint(max(int((int(a) < int(a) ? a : id)), int(3969340126u)));
        v ^= min((uint(abs(int(u)))), (u & 494088351u));
      }
      [forcecase] switch (d & 7) {
      case 6: {
        v += uniforms[u & 3].w;
        u ^= uint(int(uniforms[1].z) >> (2u & 31));
        break;
      }
      default: {
        v ^= (v << (1882186450u & 31));
        array[min(a, 0u) & 3] = id;
        break;
      }
      case 4: {
        c += (uint(max(int(d), int(733719712u))) | v);
        break;
      }
      }
      { uint old; InterlockedMax(slots[id], max(b, 637311511u), old); a ^= old; }
    }
    break;
  }
  case 6:
  case 1: {
    [branch] if (int(uint(int(u) >> (u & 31))) >= int((uniforms[0].z & u))) {
      [branch] if (((a * 3125792103u) & 3) != (a & 3)) {
        array[(c < a ? a : c) & 3] = array[(reversebits(b)) & 3];
        { uint old; InterlockedCompareExchange(slots[id], (int(a) >= int(id) ? v : u), uint(int(a) >> (id & 31)), old); c ^= old; }
        a += (max(d, 2013793403u) / (31u | 1));
        u += uniforms[(v >> (3912002851u & 31)) & 3].w;
      } else {
        c = id;
        { uint t = a; a = d; d = t; }
        b = uint(min(int(uint(min(int(b), int(1892913511u)))), int((id ^ uniforms[0].z))));
      }
      v += ((v & 64u) ^ (uniforms[1].z < uniforms[2].z ? v : v));
      [branch] if (uniforms[u & 3].w < min(uniforms[3].z, u)) {
        a = ((firstbitlow(d)) - 2147483647u);
        c ^= ((-b) >> ((uniforms[1].z - id) & 31));
      }
      [branch] if (int((b ^ 3330447250u)) >= int(c)) {
        c = (id ^ uniforms[0].z);
      } else {
        v = (uniforms[u & 3].w % (uniforms[uniforms[3].z & 3].w | 2));
        [branch] if (((a - 3561519329u) & 3) != (array[a & 3] & 3)) { d ^= v; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
    } else {
      b += c;
    }
    a += (int((int(c) < int(c) ? id : id)) >= int(uint(max(int(v), int(c)))) ? b : d);
    break;
  }
  case 4: {
    array[uint(int(d) >> (d & 31)) & 3] = (uint(max(int(v), int(u))) + c);
    break;
  }
  case 5: {
    v ^= uint(int(v) >> (516957586u & 31));
    break;
  }
  }
  d += uint(int(array[id & 3]) >> (array[b & 3] & 31));
  array[b & 3] = ((uniforms[1].z | 117241083u) / (1049705600u | 1));
  [forcecase] switch (min(d, 641u) & 7) {
  case 5:
  case 3: {
    v = ((v | uniforms[2].z) ^ 16777215u);
    break;
  }
  default: {
    a += (reversebits((c - c)));
    u ^= (uint(abs(int((u & u)))));
    break;
  }
  case 7: {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        u += ((i1 & u) ^ v);
        [branch] if (((c & 1365103944u) & 3) != (array[a & 3] & 3)) { b = (min(c, c) % (1544363053u | 2)); continue; }
        [branch] if (((firstbithigh(b)) & 3) != ((c / (c | 1)) & 3)) { continue; }
        [branch] if (((id ^ 1207652374u) & 3) != ((i1 % (3510186749u | 2)) & 3)) { break; }
      } }
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        u ^= (uniforms[0].z * 1290940288u);
        [branch] if (((uint(max(int(c), int(c))) ^ uint(int(b) >> (c & 31))) & 1) == 0) { d = (array[b & 3] & (d - 3887358965u)); break; }
        [branch] if (uint(int(id) >> (611853424u & 31)) >= (d + d)) { continue; }
      } }
      [forcecase] switch ((v % (uniforms[1].z | 2)) & 7) {
      case 5: {
        v = uint(min(int(u), int(v)));
        a ^= ((a ^ u) / (array[id & 3] | 1));
        break;
      }
      case 6:
      default: {
        u += (-(uniforms[1].z << (uniforms[1].z & 31)));
        { uint t = b; b = a; a = t; }
        break;
      }
      case 0:
      case 2: {
        [branch] if ((b & 3) != ((id & 297886103u) & 3)) { break; }
        c = ((b >> (d & 31)) << ((c ^ id) & 31));
        break;
      }
      case 7: {
        a = array[b & 3];
        a = (uint(min(int(c), int(2492776714u))) & (id ^ 917383112u));
        break;
      }
      }
      [branch] if (int((uniforms[3].z & 2967720560u)) < int((d + d))) { continue; }
    } }
    d += array[uint(int(id) >> (1552449131u & 31)) & 3];
    break;
  }
  case 2: {
    a ^= (uint(min(int(c), int(44208734u))) - uniforms[d & 3].w);
    break;
  }
  case 1: {
    array[min(v, 65u) & 3] = ((a | 1185246863u) & uniforms[d & 3].w);
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      [branch] if ((c / (c | 1)) >= uint(int(a) >> (u & 31))) { continue; }
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        [branch] if (((min(v, c) ^ (v & id)) & 1) == 0) { continue; }
        array[(b / (id | 1)) & 3] = (~(((d ^ a) & 1) == 0 ? d : d));
        [branch] if (int(((id & 3) != (c & 3) ? c : i1)) >= int((b * a))) { u += (uniforms[i1 & 3].w / (i1 | 1)); break; }
        c = id;
      } }
      [branch] if (int((v < c ? a : b)) >= int((c * 0u))) {
        array[id & 3] = array[(firstbithigh(c)) & 3];
      } else {
        v ^= (u ^ uint(min(int(uniforms[0].z), int(u))));
      }
      [branch] if (((firstbitlow(i0)) & 3) != (uniforms[3].z & 3)) {
        [branch] if ((u - 7u) < (id % (1502594190u | 2))) { continue; }
        [branch] if (int((a >> (7u & 31))) >= int(a)) { c = (array[id & 3] - (b & d)); continue; }
      }
    } }
    break;
  }
  }
  a ^= (array[v & 3] / (4017234226u | 1));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
