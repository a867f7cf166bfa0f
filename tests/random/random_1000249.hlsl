cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);
RWStructuredBuffer<uint> slots : register(u1);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  u += u;
  [branch] if (int((countbits(b))) >= int((id ^ id))) {
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      [branch] if (int(uint(int(d) >> (u & 31))) >= int((b - d))) { break; }
      [branch] if (int((d < id ? d : a)) >= int(array[id & 3])) {
        [branch] if ((d + 1u) >= uniforms[a & 3].w) { break; }
        array[uniforms[a & 3].w & 3] = i0;
        [branch] if ((id & 7) < 3) { break; }
        u += v;
      } else {
        v ^= (v >> (2250273730u & 31));
        [branch] if (int(typed[id & 63]) < int((int(b) < int(b) ? id : b))) { continue; }
      }
      [branch] if ((id & 7) < 3) { break; }
    } }
  } else {
    b += d;
    [branch] if (((uniforms[uniforms[0].z & 3].w ^ (reversebits(u))) & 1) == 0) {
      b = (a << (787205094u & 31));
      [branch] if ((u - 32u) < uint(min(int(u), int(5u)))) {
        array[id & 3] = (typed[b & 63] << (c & 31));
        array[uint(min(int(id), int(3638450610u))) & 3] = (uint(int(id) >> (d & 31)) >> (min(b, a) & 31));
        b ^= ((d % (0u | 2)) | b);
        b ^= uint(min(int((a + a)), int((~a))));
      }
      b = uint(int(uint(int(image.SampleLevel(nearest, (float2(d & 7, id & 7) + 0.5) / 8.0, 0).x))) >> (c & 31));
      [branch] if (((uniforms[0].z ^ (uniforms[1].z * v)) & 1) == 0) {
        u = v;
      }
    } else {
      b = (-(~id));
    }
    { uint t = c; c = a; a = t; }
  }
  c ^= b;
  [branch] if (((v ^ (uniforms[3].z * v)) & 1) == 0) {
    [forcecase] switch (u & 7) {
    case 1:
    case 7: {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        u ^= u;
        b = ((int(d) < int(v) ? a : id) >> ((d >> (c & 31)) & 31));
        a ^= (countbits((reversebits(id))));
      } }
      a += b;
      break;
    }
    case 6: {
      [forcecase] switch ((-u) & 7) {
      case 0: {
        a = ((b + c) % ((c >> (id & 31)) | 2));
        break;
      }
      case 5: {
        c = ((id % (1718400676u | 2)) | (b * b));
        a = ((c / (id | 1)) * a);
        break;
      }
      case 7: {
        u += (reversebits(uint(int(v) >> (3578567423u & 31))));
        break;
      }
      default: {
        c += b;
        break;
      }
      case 3: {
        d ^= uint(max(int(array[b & 3]), int(1831759881u)));
        break;
      }
      case 1: {
        a += ((c - d) << (2791848817u & 31));
        { uint old; InterlockedExchange(slots[id], c, old); b ^= old; }
        break;
      }
      }
      break;
    }
    case 0: {
      d = min((d + id), 64u);
      break;
    }
    }
    c ^= max(source[c % 42].z, (id & 813677734u));
    { uint t = d; d = c; c = t; }
    [branch] if ((id / (v | 1)) < array[d & 3]) {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        b += array[b & 3];
        u = uint(max(int(v), int((i0 % (u | 2)))));
      } }
      u ^= (uniforms[u & 3].w | 3865561399u);
      a ^= (uint(max(int(id), int(938150246u))) >> (65535u & 31));
      a += v;
    } else {
      [branch] if ((max(v, 1439362018u) & 3) != (uint(int(image.SampleLevel(nearest, (float2(u & 7, u & 7) + 0.5) / 8.0, 0).y)) & 3)) {
        u ^= uint(int(image.SampleLevel(nearest, (float2((v & u) & 7, v & 7) + 0.5) / 8.0, 0).z));
      } else {
        array[a & 3] = (int((b & 3u)) >= int(((id & 7) < 3 ? uniforms[0].z : u)) ? (a - b) : b);
      }
      u = ((u >> (3737254626u & 31)) << (uniforms[u & 3].w & 31));
      [branch] if ((((v / (u | 1)) ^ (v / (u | 1))) & 1) == 0) {
        { uint t = a; a = d; d = t; }
        u = uniforms[2].z;
        [branch] if ((a % (d | 2)) >= (id * a)) { v = ((v % (v | 2)) * uniforms[3].z); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
    }
  } else {
    [forcecase] switch (uint(int(id) >> (a & 31)) & 7) {
    default: {
      d += max((reversebits(b)), uint(min(int(a), int(3225584978u))));
      a = max((a << (641u & 31)), c);
      break;
    }
    case 1:
    case 3: {
      a ^= uniforms[(c / (c | 1)) & 3].w;
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        v ^= (firstbitlow((((v ^ v) & 1) == 0 ? i0 : i0)));
        [branch] if ((uniforms[d & 3].w & 3) != (source[b % 42].z & 3)) { { uint old; InterlockedMax(slots[id], (firstbithigh(d)), old); a ^= old; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        b = a;
        [branch] if ((uniforms[2].z & 3) != (u & 3)) { continue; }
      } }
      break;
    }
    case 4: {
      [branch] if ((((c & id) ^ (d | b)) & 1) == 0) {
        { uint t = d; d = c; c = t; }
        { uint t = b; b = c; c = t; }
      } else {
        [branch] if (int(uint(min(int(c), int(1379379735u)))) >= int((firstbithigh(a)))) { d = (int((reversebits(id))) >= int((~c)) ? b : c); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        u = ((u * v) * (u ^ 2517000929u));
        { uint t = a; a = d; d = t; }
      }
      [branch] if ((v | 16777215u) >= raw.Load((u & 63) * 4)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    }
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      { uint t = d; d = b; b = t; }
      [branch] if ((id & 7) < 3) { v = (uniforms[uniforms[3].z & 3].w >> (uniforms[0].z & 31)); break; }
    } }
    array[(c << (641u & 31)) & 3] = (~raw.Load((id & 63) * 4));
  }
  [branch] if (int(uniforms[3].z) >= int(u)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  u += ((v << (v & 31)) / ((reversebits(u)) | 1));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 6) % 42];
  GroupMemoryBarrierWithGroupSync();
  { uint old; InterlockedExchange(exchange[id * 5 % 42], r.y, old); r.z ^= old; }
  GroupMemoryBarrierWithGroupSync();
  InterlockedOr(exchange[1], r.w & 0x11111111);
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 37) % 42];
  result[id] = r;
}
