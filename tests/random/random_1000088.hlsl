// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { precise uint t = a; b += t; }
  [forcecase] switch ((id << (b & 31)) & 7) {
  case 4: {
    c = b;
    [branch] if ((reversebits(b)) < (a + 1913876166u)) {
      a ^= ((id | b) + uint(int(b) >> (607683571u & 31)));
      d = ((b << (2394423481u & 31)) % ((d * 2669634714u) | 2));
      array[(v & 16u) & 3] = texels.Load(int3(id & 7, min(v, d) & 7, 0)).w;
    }
    break;
  }
  default: {
    a = a;
    break;
  }
  case 0: {
    a = uint(max(int(uint(min(int(d), int(u)))), int(2740157751u)));
    break;
  }
  case 6: {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      { precise uint t = uint(int(2.5e9)); d += t; }
    } }
    break;
  }
  case 7: {
    { precise uint t = ((uint(abs(int(d)))) >> ((b < d ? c : d) & 31)); a ^= t; }
    a ^= uint(min(int((-b)), int(4294967280u)));
    break;
  }
  case 2: {
    d ^= uint(int(image.SampleLevel(nearest, (float2((d << (u & 31)) & 7, (c * uniforms[3].z) & 7) + 0.5) / 8.0, 0).y));
    break;
  }
  }
  { uint t = d; d = c; c = t; }
  c ^= (b < (id < id ? d : id) ? (-id) : min(a, 3377631380u));
  [branch] if (((reversebits(u)) & 3) != ((uniforms[1].z / (47287897u | 1)) & 3)) {
    b += uint(min(int(uint(min(int(u), int(u)))), int(65u)));
  } else {
    [branch] if (int((firstbithigh(a))) >= int(id)) {
      [branch] if (int(uniforms[uniforms[0].z & 3].w) >= int(v)) {
        array[(c < d ? b : b) & 3] = b;
        { precise uint t = ((max((float(c & 0xFFFF) * 0.25), float(d)) * ((float(id & 0xFFFF) * 0.25) + (float(b & 0xFFFF) * 0.25)) + (-1.0 * image.SampleLevel(nearest, (float2(b & 7, a & 7) + 0.5) / 8.0, 0).w)) <= (floor((asfloat(a) - image.SampleLevel(nearest, (float2(id & 7, b & 7) + 0.5) / 8.0, 0).x))) ? uniforms[3].z : 3777684822u); a += t; }
        a = (a >> (508760496u & 31));
        array[a & 3] = (c >> (32u & 31));
      } else {
        d += c;
      }
      a = uint(int(image.SampleLevel(nearest, (float2((uniforms[0].z * c) & 7, (u % (b | 2)) & 7) + 0.5) / 8.0, 0).w));
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        b ^= (c & 1203820036u);
        d += (-d);
        b = ((~uniforms[2].z) % (2055640461u | 2));
      } }
      d = max((v >> (b & 31)), (a * c));
    } else {
      { uint old; InterlockedMin(slots[id], array[b & 3], old); a ^= old; }
      d = ((d << (1095801999u & 31)) ^ (b & d));
      [forcecase] switch ((v >> (u & 31)) & 7) {
      case 5:
      case 2: {
        b += (b * (((c ^ id) & 1) == 0 ? d : d));
        break;
      }
      case 7: {
        array[((d & 3) != (d & 3) ? a : v) & 3] = ((a ^ id) | uint(min(int(id), int(1007185267u))));
        break;
      }
      case 4:
      default: {
        a = uint(int(image.SampleLevel(nearest, (float2(min(id, uniforms[2].z) & 7, uint(max(int(a), int(1957886666u))) & 7) + 0.5) / 8.0, 0).x));
        array[min(c, 98832500u) & 3] = uint(min(int(uint(max(int(b), int(d)))), int(uint(min(int(id), int(c))))));
        break;
      }
      }
      [branch] if ((d + a) < (id ^ 2892996502u)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
  }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [branch] if (d < (i0 | d)) {
      [branch] if ((b >> (d & 31)) < texels.Load(int3(v & 7, d & 7, 0)).y) { continue; }
      [branch] if (array[c & 3] < (b | c)) { a += (a % (3792631882u | 2)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      b += d;
    } else {
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        b ^= ((c + b) & 3591104675u);
        c += max((d - i0), 16777215u);
        { uint t = b; b = c; c = t; }
        [branch] if ((firstbithigh(i0)) >= max(u, 1329349704u)) { continue; }
      } }
      b = (countbits(d));
      u += u;
      [branch] if (int((firstbithigh(i0))) >= int(v)) { a += ((~i0) + 5u); break; }
    }
    [forcecase] switch (min(v, 683016286u) & 7) {
    case 1: {
      array[(id & 0u) & 3] = uint(max(int(uint(max(int(b), int(d)))), int(596935484u)));
      break;
    }
    case 2:
    case 3: {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        [branch] if (int((i0 ^ uniforms[3].z)) >= int((uint(abs(int(u)))))) { a = (i0 & 384403246u); continue; }
        [branch] if ((v | 2147483648u) < a) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        a = uint(min(int(d), int(389065468u)));
      } }
      [branch] if ((id & 7) < 1) {
        a ^= (uint(max(int(a), int(65535u))) - (countbits(c)));
        array[(id << (831873586u & 31)) & 3] = (int(array[d & 3]) >= int(array[i0 & 3]) ? (c - 3058327569u) : array[b & 3]);
        { precise uint t = uniforms[3].z; b += t; }
      } else {
        b ^= ((id & a) / (16u | 1));
      }
      break;
    }
    case 4:
    default: {
      [branch] if (uniforms[i0 & 3].w < uint(int(image.SampleLevel(nearest, (float2(i0 & 7, i0 & 7) + 0.5) / 8.0, 0).z))) { v += (u % (uniforms[3].z | 2)); break; }
      [branch] if (uniforms[i0 & 3].w < max(i0, 16u)) { break; }
      break;
    }
    }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
