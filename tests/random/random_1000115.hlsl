cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [forcecase] switch ((b - 65535u) & 7) {
  case 1: {
    [branch] if ((id & 7) < 6) { u += (uint(abs(int((u << (uniforms[0].z & 31)))))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    break;
  }
  case 5: {
    [forcecase] switch (min(u, v) & 7) {
    case 7:
    case 3: {
      [branch] if ((uniforms[3].z & 3) != (v & 3)) {
        a ^= (reversebits(texels.Load(int3(c & 7, c & 7, 0)).w));
        b ^= uint(min(int((int(v) >= int(a) ? d : a)), int(uint(int(c) >> (id & 31)))));
        { uint t = d; d = b; b = t; }
        v ^= uint(int((uniforms[3].z << (65u & 31))) >> (241864729u & 31));
      } else {
        b = ((-v) + 3008374154u);
        c += ((reversebits(u)) * (b - b));
        a = ((a & d) | 3172661901u);
        { uint t = a; a = c; c = t; }
      }
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        v = v;
        a = (countbits((i0 << (4294967295u & 31))));
        v += i0;
        [branch] if ((u < u ? i0 : u) < (i0 * i0)) { c = (int(((id & 7) < 2 ? c : id)) >= int(max(a, 0u)) ? (countbits(id)) : (b << (b & 31))); continue; }
      } }
      break;
    }
    default: {
      a += max(uint(max(int(c), int(id))), 65535u);
      [branch] if (int(min(u, id)) >= int((int(c) < int(id) ? b : c))) { discard; }
      break;
    }
    }
    u ^= (~(v % (v | 2)));
    break;
  }
  case 3: {
    c += array[(a * 4294967280u) & 3];
    break;
  }
  case 4:
  case 2: {
    d += ((uniforms[0].z >> (65535u & 31)) < (((uniforms[1].z ^ a) & 1) == 0 ? id : b) ? (id * id) : min(uniforms[0].z, c));
    array[texels.Load(int3(d & 7, c & 7, 0)).y & 3] = (id / ((countbits(b)) | 1));
    break;
  }
  default: {
    [forcecase] switch (d & 7) {
    case 3:
    case 2: {
      [forcecase] switch ((v + 276195156u) & 7) {
      case 7:
      case 4: {
        [branch] if (((a & a) & 3) != ((b + 2882325099u) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        c += c;
        break;
      }
      case 2: {
        [branch] if (int((int(u) < int(b) ? d : d)) >= int(a)) { v ^= uint(int(uint(min(int(u), int(7u)))) >> (uint(min(int(uniforms[3].z), int(1078046064u))) & 31)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      }
      a = min((a - 2147483647u), array[a & 3]);
      break;
    }
    default: {
      array[v & 3] = uint(max(int((a >> (id & 31))), int(7u)));
      d ^= c;
      break;
    }
    case 1: {
      v = texels.Load(int3(uint(int(u) >> (v & 31)) & 7, (v * u) & 7, 0)).w;
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        u ^= max(uniforms[u & 3].w, 7u);
        array[(i0 >> (c & 31)) & 3] = (-array[i0 & 3]);
      } }
      break;
    }
    case 5: {
      [forcecase] switch (uint(max(int(uniforms[2].z), int(185421780u))) & 7) {
      default: {
        u += (uint(min(int(u), int(u))) % (481719565u | 2));
        break;
      }
      case 0: {
        v += min((uniforms[1].z << (1585926146u & 31)), (u >= uniforms[3].z ? v : v));
        b = (uint(int(image.SampleLevel(nearest, (float2(c & 7, c & 7) + 0.5) / 8.0, 0).y)) & 2u);
        break;
      }
      case 5: {
        array[(a - d) & 3] = ((reversebits(id)) * (~a));
        v += ((v < v ? v : u) * uint(max(int(v), int(65u))));
        break;
      }
      }
      [branch] if (int(b) < int(b)) {
        v ^= (firstbithigh((uint(abs(int(u))))));
        a ^= (uint(max(int(uniforms[0].z), int(4115324897u))) * 1084707304u);
        v = ((v * uniforms[3].z) << ((v - v) & 31));
      } else {
        c ^= uint(min(int(a), int((c < a ? id : b))));
        a += uint(min(int(v), int((d & v))));
        d = array[min(c, 2147483648u) & 3];
      }
      break;
    }
    }
    v = (countbits(u));
    break;
  }
  }
  a ^= array[(b & c) & 3];
  u ^= uint(min(int(uint(min(int(v), int(u)))), int(3680739739u)));
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if ((v % (v | 2)) < (uniforms[0].z + u)) {
      a ^= ((d & 3) != (min(a, 805937753u) & 3) ? (uniforms[3].z | 7u) : (a - b));
      [forcecase] switch ((i0 / (v | 1)) & 7) {
      case 4: {
        a ^= (reversebits((countbits(uniforms[2].z))));
        u ^= ((uniforms[2].z * 16777215u) ^ 2347571597u);
        break;
      }
      case 0: {
        c += array[(c < d ? a : d) & 3];
        break;
      }
      }
      [branch] if (((uint(min(int(id), int(1548656952u))) ^ (c >= i0 ? c : a)) & 1) == 0) { break; }
      [branch] if ((id & 3) != (b & 3)) { array[array[id & 3] & 3] = (~(firstbitlow(d))); continue; }
    } else {
      [branch] if (a < (firstbithigh(v))) {
        { uint t = c; c = a; a = t; }
        { uint t = a; a = c; c = t; }
      }
      [branch] if (int(texels.Load(int3(d & 7, c & 7, 0)).y) >= int(d)) { d ^= (~a); continue; }
      [branch] if (int(v) >= int(uint(int(i0) >> (v & 31)))) {
        [branch] if (int(id) < int((id ^ id))) { d ^= (countbits((uniforms[0].z - id))); break; }
        v ^= ((uniforms[2].z * u) << (uint(int(uniforms[3].z) >> (uniforms[1].z & 31)) & 31));
      } else {
        c = id;
        d = id;
        c ^= u;
        [branch] if (int(a) < int((c - c))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      [branch] if (int(array[v & 3]) >= int(min(id, 3214231652u))) {
        b ^= (u * (c * b));
      } else {
        [branch] if ((a / (c | 1)) < d) { continue; }
        a += ((c & d) % ((d % (u | 2)) | 2));
        [branch] if ((((c >> (714837042u & 31)) ^ (a - 4294967280u)) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
    }
    [branch] if (int((uniforms[1].z / (1834418682u | 1))) < int((u + 1353742977u))) { u ^= uniforms[(v << (v & 31)) & 3].w; continue; }
  } }
  c += ((firstbitlow(a)) * (d % (a | 2)));
  u ^= ((firstbitlow(v)) / (v | 1));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  d += (~(int(a) < int(b) ? b : d));
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
      [branch] if (int((a & a)) >= int((c % (a | 2)))) {
        [branch] if (((uint(min(int(b), int(b))) ^ b) & 1) == 0) { u += v; continue; }
        u ^= (uint(int(v) >> (i0 & 31)) * uniforms[v & 3].w);
        a = min((id < id ? a : a), (c / (a | 1)));
      } else {
        [branch] if (int(uniforms[i0 & 3].w) >= int(uniforms[1].z)) { continue; }
        d += uint(int((i0 >> (id & 31))) >> ((int(c) >= int(b) ? b : c) & 31));
      }
    } }
    u ^= (((u + 3353142997u) & 3) != ((v * 1773721768u) & 3) ? (firstbitlow(i0)) : uint(max(int(i0), int(i0))));
    [branch] if ((((-id) ^ d) & 1) == 0) { continue; }
  } }
  array[(b - a) & 3] = ((-b) - texels.Load(int3(b & 7, id & 7, 0)).z);
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [branch] if (((v ^ i0) & 1) == 0) {
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        [branch] if (uint(int(image.SampleLevel(nearest, (float2(v & 7, id & 7) + 0.5) / 8.0, 0).z)) >= (~a)) { array[(d & id) & 3] = ((firstbitlow(d)) / (id | 1)); continue; }
        [branch] if (int(i1) < int((uniforms[3].z < uniforms[1].z ? u : i0))) { continue; }
        [branch] if ((array[d & 3] & 3) != (d & 3)) { continue; }
      } }
    } else {
      v = u;
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        b ^= (uint(max(int(id), int(i1))) * uniforms[d & 3].w);
        { uint t = a; a = c; c = t; }
        d ^= uint(int(id) >> ((uint(abs(int(a)))) & 31));
        b = (min(c, 3714032855u) % (4294967295u | 2));
      } }
      b += b;
      b += c;
    }
    [branch] if ((id & 7) < 1) {
      [branch] if ((id & 3) != ((id / (2162286816u | 1)) & 3)) { break; }
      d ^= ((d + 2704202213u) >> (2147483648u & 31));
    } else {
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        b += uint(int((d / (2055681720u | 1))) >> (1157044984u & 31));
        v ^= (uint(int(uniforms[1].z) >> (i1 & 31)) & 1182019033u);
        a = ((int(id) >= int(c) ? id : a) - b);
      } }
    }
    a ^= ((b % (1555527860u | 2)) - 3732616913u);
  } }
  b ^= c;
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Shape(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  a = a;
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if (((b ^ b) & 1) == 0) {
      [branch] if (int((~id)) < int((d & id))) {
        v = min((uniforms[2].z / (u | 1)), 16777215u);
      }
      [branch] if ((a & 3) != ((firstbithigh(v)) & 3)) { v ^= ((uniforms[0].z + uniforms[3].z) << (uniforms[i0 & 3].w & 31)); break; }
      d = (array[d & 3] >> (1u & 31));
      v += (u / (89320910u | 1));
    }
    [branch] if (((c ^ b) & 3) != ((b + a) & 3)) {
      [branch] if ((id & 7) < 2) {
        c = uint(max(int((a / (5u | 1))), int(3804863075u)));
      } else {
        b ^= max(a, array[id & 3]);
        [branch] if ((uint(abs(int(b)))) >= (uniforms[3].z % (4294967295u | 2))) { break; }
        [branch] if (int(min(b, a)) >= int(uint(int(v) >> (c & 31)))) { break; }
        v += (-u);
      }
      a ^= max((d >> (3277480716u & 31)), 681976759u);
    } else {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        d = min(array[i0 & 3], (v ^ id));
        v ^= u;
        c ^= uint(max(int(texels.Load(int3(id & 7, b & 7, 0)).x), int(uint(min(int(b), int(id))))));
      } }
      [forcecase] switch ((v >= d ? id : d) & 7) {
      case 3: {
        c = (id * 1u);
        [branch] if (d < (firstbithigh(c))) { break; }
        break;
      }
      case 1: {
        [branch] if (((v + 3u) & 3) != (uniforms[i0 & 3].w & 3)) { u ^= (min(v, 631498185u) < u ? (v & u) : (v ^ i0)); break; }
        break;
      }
      case 2: {
        array[c & 3] = ((b & d) ^ 2706957696u);
        v = ((i0 + u) - (v & v));
        break;
      }
      case 5:
      case 6: {
        c = uint(min(int(uint(min(int(id), int(b)))), int(2815600015u)));
        u ^= v;
        break;
      }
      }
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        u += min((i0 * v), (u % (2580873852u | 2)));
        b ^= uint(int(image.SampleLevel(nearest, (float2((b | 32u) & 7, (reversebits(c)) & 7) + 0.5) / 8.0, 0).z));
      } }
    }
  } }
  u += u;
  [branch] if (((d < id ? id : b) & 3) != ((id / (d | 1)) & 3)) {
    c += a;
    [branch] if ((((v / (c | 1)) ^ array[d & 3]) & 1) == 0) {
      { uint t = c; c = d; d = t; }
      c = array[uint(int(c) >> (4000831998u & 31)) & 3];
    } else {
      [branch] if (int(max(c, id)) < int(uint(min(int(u), int(3613214317u))))) {
        a = uint(int(image.SampleLevel(nearest, (float2(texels.Load(int3(a & 7, a & 7, 0)).x & 7, (a >> (d & 31)) & 7) + 0.5) / 8.0, 0).w));
        b ^= uint(min(int((c < v ? d : u)), int(c)));
        d = (uint(abs(int((id - b)))));
      } else {
        array[(b / (id | 1)) & 3] = ((id >> (2381041579u & 31)) + 4294967280u);
        c ^= (min(a, 3815202093u) * uint(int(image.SampleLevel(nearest, (float2(a & 7, id & 7) + 0.5) / 8.0, 0).z)));
      }
      [branch] if ((d + d) < (d % (16777215u | 2))) {
        a += min((b + a), texels.Load(int3(id & 7, b & 7, 0)).z);
      } else {
        array[(uniforms[0].z % (a | 2)) & 3] = array[d & 3];
        v = uniforms[3].z;
        b ^= uint(max(int((c << (c & 31))), int(65u)));
      }
      d = uint(max(int((~c)), int(1188294001u)));
      u += v;
    }
  } else {
    { uint t = b; b = d; d = t; }
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if (uniforms[i0 & 3].w < uint(int(image.SampleLevel(nearest, (float2(i0 & 7, u & 7) + 0.5) / 8.0, 0).w))) {
        [branch] if (int((d >> (3371999894u & 31))) < int(c)) { array[texels.Load(int3(c & 7, b & 7, 0)).x & 3] = b; break; }
        b = uint(int(b) >> ((id % (id | 2)) & 31));
        a += ((a | a) / ((-b) | 1));
      } else {
        v ^= uniforms[((v & 3) != (v & 3) ? uniforms[0].z : u) & 3].w;
        [branch] if (int(max(d, 32u)) >= int((firstbitlow(id)))) { c += (c * (u + 3078923267u)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        array[(c >> (4294967280u & 31)) & 3] = (a * min(c, 65u));
        v += uniforms[(-uniforms[1].z) & 3].w;
      }
      [branch] if (((uniforms[v & 3].w ^ u) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      a ^= c;
      [branch] if (int(v) < int((uniforms[3].z ^ 804154566u))) { break; }
    } }
    [branch] if ((id & 7) < 4) {
      [branch] if ((id & 7) < 5) {
        c += ((c % (3445718066u | 2)) | (c ^ a));
        [branch] if ((((d ^ b) & 1) == 0 ? a : a) >= (c & uniforms[3].z)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      u += (uint(max(int(u), int(uniforms[2].z))) - uint(min(int(u), int(2u))));
      [branch] if (uniforms[2].z < (v << (2793831598u & 31))) {
        v = ((-u) & 3895442836u);
        array[(~id) & 3] = array[(id & uniforms[0].z) & 3];
      } else {
        a = texels.Load(int3(array[c & 3] & 7, id & 7, 0)).y;
        b += ((b * uniforms[2].z) >> (2338120786u & 31));
        b = b;
        d = ((u - id) << (5u & 31));
      }
    } else {
      c += v;
      [forcecase] switch (uint(min(int(v), int(31u))) & 7) {
      case 4: {
        { uint t = d; d = c; c = t; }
        u = uniforms[texels.Load(int3(uniforms[3].z & 7, u & 7, 0)).z & 3].w;
        break;
      }
      case 3: {
        b ^= ((a + 64u) / (uint(max(int(a), int(b))) | 1));
        break;
      }
      case 5: {
        d ^= uint(min(int(((id & 3) != (c & 3) ? id : d)), int(3u)));
        d = ((b << (193483723u & 31)) * 16u);
        break;
      }
      case 1: {
        b ^= (uint(min(int(u), int(b))) * uint(int(image.SampleLevel(nearest, (float2(c & 7, d & 7) + 0.5) / 8.0, 0).w)));
        break;
      }
      case 0: {
        d ^= uint(min(int(a), int((firstbitlow(c)))));
        break;
      }
      }
    }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

struct Varyings { float4 position : SV_Position; nointerpolation uint4 values : VALUES; };
Varyings vs(uint vertex : SV_VertexID) {
  Varyings output = {float4(float2(vertex << 1 & 2, vertex & 2) * float2(2, -2) + float2(-1, 1), 0, 1), Prepare(vertex * 5 + 1)};
  return output;
}
[maxvertexcount(3)]
void gs(triangle Varyings input[3], inout TriangleStream<Varyings> stream) {
  uint4 change = Shape(input[2].values.x % 42);
  [unroll] for (uint i = 0; i < 3; ++i) {
    Varyings output = input[i];
    output.values = (output.values ^ change.yzwx) + i * 18;
    stream.Append(output);
  }
}
uint4 ps(Varyings input) : SV_Target {
  float4 position = input.position;
  return Run(uint(position.y) * 7 + uint(position.x)) ^ input.values.wzyx;
}
